// Picture effects of animations ("zoom,10,20,150\blur,2"): effects
// separated by "\", fields by ",", read without regard to case, each one a
// whole-image filter applied to a copy of the picture in the order written.
// At most 16 effects count; unknown effect names and colour modes outside
// 0..5 are dropped; values keep their sign and are only saturated to 32
// bits (the filters themselves cope with any value).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zel {

enum class TImageEffectKind : uint8_t { Zoom, Blur, Bright, Gamma, Range, ToneLine, Colour, Chroma, Mirror };

// The fields as the text gives them (defaults filled in):
//   Zoom x, y, h %, v %      Blur a, b        Bright a, b (hundredths)
//   Gamma g (hundredths)     Range low, high  ToneLine a, b, c, d
//   Colour colour, mode      Chroma c (hundredths)  Mirror h, v (0 or 1)
struct TImageEffect {
    TImageEffectKind kind = TImageEffectKind::Zoom;
    std::array<int64_t, 4> v{};
    bool operator==(const TImageEffect&) const = default;
};

inline constexpr size_t kMaxImageEffects = 16;

std::vector<TImageEffect> ParseImageEffects(std::string_view text);

class TARGB8888;
// Applies the effects to the picture in order:
//   zoom      Zoom about (x, y) by h / 100 and v / 100
//   blur      Blur(a, b)
//   bright    BrightnessContrast(b / 100, a / 100)
//   gamma     Gamma(g / 100)
//   range     LevelsStretch(low, high)
//   toneline  Levels(a, b, d, c)
//   color     ColourFilter(colour, mode + 2)
//   chroma    Saturation(c / 100)
//   mirror    Flip(h = 1, v = 1)
void ApplyImageEffects(TARGB8888& picture, const std::vector<TImageEffect>& effects);

}  // namespace zel
