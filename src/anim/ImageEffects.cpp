/*
 * Turns an effect string into a bounded list of TImageEffect records and later maps each record
 * onto one TARGB8888 filter call. Parsing lowers the text, splits it at backslashes and then at
 * commas, fills missing or unparsable fields with per-effect defaults and drops unknown names.
 */
#include "anim/ImageEffects.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "base/IntMath.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"

namespace zel {
namespace {

// The result always has at least one piece: empty input gives one empty view, and adjacent
// separators give empty pieces. The views point into s, so s must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        } else if (sep == '\\' && IsLeadByte(s[i]) && i + 1 < s.size()) {
            ++i;  // a trail byte 0x5C is not a separator
        }
    }
    return out;
}

// Field i as a decimal or "$" hexadecimal integer, else the default.
int64_t Field(const std::vector<std::string_view>& f, size_t i, int64_t def) {
    // Index 0 is the effect name. Empty text, trailing characters or out-of-range numbers give
    // def: "12px" yields def, while " 12 " yields 12 after trimming.
    if (i >= f.size()) return def;
    std::string_view t = TrimBlanks(f[i]);
    int base = 10;
    if (!t.empty() && t[0] == '$') t.remove_prefix(1), base = 16;
    int64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
    return (r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty()) ? v : def;
}

}  // namespace

std::vector<TImageEffect> ParseImageEffects(std::string_view text) {
    std::vector<TImageEffect> out;
    // The views from Split point into this string, so it must live through the whole loop.
    const std::string lower = AsciiLower(text);
    for (std::string_view part : Split(lower, '\\')) {
        // Only kept effects count toward the limit; dropped names do not use a place.
        if (out.size() >= kMaxImageEffects) break;
        const auto f = Split(part, ',');
        // f[0] always exists, because Split returns at least one piece.
        const std::string_view name = TrimBlanks(f[0]);
        TImageEffect e;
        // set(i, def) stores field i + 1 saturated to 32 bits. A default may reuse an earlier
        // value, so "zoom,10,20,150" gives 10, 20, 150, 150.
        auto set = [&](size_t i, int64_t def) { e.v[i] = SatInt32(Field(f, i + 1, def)); };
        if (name == "zoom") {
            e.kind = TImageEffectKind::Zoom;
            set(0, 0), set(1, 0), set(2, 100), set(3, e.v[2]);
        } else if (name == "blur") {
            e.kind = TImageEffectKind::Blur;
            set(0, 4), set(1, e.v[0]);
        } else if (name == "bright") {
            e.kind = TImageEffectKind::Bright;
            set(0, 0), set(1, 0);
        } else if (name == "gamma") {
            e.kind = TImageEffectKind::Gamma;
            set(0, 100);
        } else if (name == "range") {
            e.kind = TImageEffectKind::Range;
            set(0, 0), set(1, 255);
        } else if (name == "toneline") {
            e.kind = TImageEffectKind::ToneLine;
            set(0, 0), set(1, 0), set(2, 255), set(3, 255);
        } else if (name == "color") {
            e.kind = TImageEffectKind::Colour;
            // The colour is masked rather than saturated, so "$FFFFFFFF" stays as given and -1
            // becomes 0xFFFFFFFF.
            e.v[0] = Field(f, 1, 0) & 0xFFFFFFFF;
            e.v[1] = Field(f, 2, 0);
            if (e.v[1] < 0 || e.v[1] > 5) continue;  // the filter does nothing for other modes
        } else if (name == "chroma") {
            e.kind = TImageEffectKind::Chroma;
            set(0, 0);
        } else if (name == "mirror") {
            e.kind = TImageEffectKind::Mirror;
            // Only exactly 1 turns a mirror axis on; 2 leaves it off.
            e.v[0] = Field(f, 1, 0) == 1;
            e.v[1] = Field(f, 2, 0) == 1;
        } else {
            continue;
        }
        out.push_back(e);
    }
    return out;
}

void ApplyImageEffects(TARGB8888& picture, const std::vector<TImageEffect>& effects) {
    for (const TImageEffect& e : effects) {
        // The values fit in int32_t, because set saturated them. The colour field is cast to
        // uint32_t separately below.
        const auto i32 = [&e](size_t i) { return static_cast<int32_t>(e.v[i]); };
        // For example, 150 becomes 1.5f.
        const auto hundredths = [&e](size_t i) { return static_cast<float>(e.v[i]) / 100.0f; };
        switch (e.kind) {
            case TImageEffectKind::Zoom: picture.Zoom(i32(0), i32(1), hundredths(2), hundredths(3)); break;
            case TImageEffectKind::Blur: picture.Blur(i32(0), i32(1)); break;
            case TImageEffectKind::Bright: picture.BrightnessContrast(hundredths(1), hundredths(0)); break;
            case TImageEffectKind::Gamma: picture.Gamma(hundredths(0)); break;
            case TImageEffectKind::Range: picture.LevelsStretch(i32(0), i32(1)); break;
            case TImageEffectKind::ToneLine: picture.Levels(i32(0), i32(1), i32(3), i32(2)); break;
            case TImageEffectKind::Colour: picture.ColourFilter(static_cast<uint32_t>(e.v[0]), i32(1) + 2); break;
            case TImageEffectKind::Chroma: picture.Saturation(hundredths(0)); break;
            case TImageEffectKind::Mirror: picture.Flip(e.v[0] != 0, e.v[1] != 0); break;
        }
    }
}

}  // namespace zel
