/*
 * Answers the words of the screen-effect and camera kinds. EffectCommand drives the TZelGraphic:
 * captures, fades through a picture or a colour, the background, the redraw mode and the wipe
 * sound channels. CameraCommand moves the TCamera, sets its curve and resets it.
 * RegisterScreenEffectCommands captures both objects by reference, so they must outlive the
 * registry's handlers.
 */
#include "scriptdata/ScreenEffectCommands.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/Sjis.h"
#include "graphics/Compositor.h"
#include "graphics/ZelCameraLib.h"
#include "scriptdata/ObjectCommands.h"

namespace zel {

namespace {

// Wipe sounds play on an effect channel and follow a stream channel.
constexpr int32_t kEffectChannels = 15, kStreamChannels = 16;

bool EffectCommand(ICommandContext& s, TZelGraphic& g) {
    auto arg = [&](size_t i) { return s.IntArg(i); };
    // An empty layer field means above all layers (decided before evaluation).
    auto layer = [&](size_t i) { return s.FieldEmpty(i) ? TZelGraphic::kWholeScreen : arg(i); };
    // Clears the Result variables, then sets ResultInt[0].
    auto result = [&](int32_t v) {
        s.ClearResults();
        s.SetResultInt(v);
    };
    switch (s.Code()) {
        case Cmd("c"): g.Capture(layer(1)); return true;
        case Cmd("i"): g.EndTransition(); return true;
        case Cmd("fdi"):
        case Cmd("fdo"): {
            const bool in = s.Code() == Cmd("fdi");
            const int32_t form = arg(1), duration = arg(2);
            // Forms 0, 1 and 3 fade through a picture named in field 3, with the layer in field 4.
            // The picture is found through the search paths, or empty when it is not found. Form 2
            // fades through a colour, with the blend in field 4 and the layer in field 5. Any
            // other form fades nothing but still skips time.
            if (form == 0 || form == 1 || form == 3) {
                const std::string file = s.StrArg(3);
                const std::string resolved = file.empty() ? std::string() : s.ResolvePath(file, true);
                const int32_t l = layer(4);
                // A fade error is reported to the script's error list instead of propagating, and
                // the word still returns true.
                try {
                    if (in) g.FadeIn(duration, l, resolved);
                    else g.FadeOut(duration, l, resolved);
                } catch (const EZelError& e) {
                    s.ReportError(e.what());
                }
            } else if (form == 2) {
                const auto colour = static_cast<uint32_t>(arg(3));
                // Kept as a byte: -1 is 255 (draws nothing), 256 is 0.
                const auto blend = static_cast<uint8_t>(arg(4));
                const int32_t l = layer(5);
                if (in) {
                    // Fade in is an instant fade to the full colour, then a timed fade to the same
                    // colour with its top byte cleared; fade out runs the two in the opposite
                    // order, both timed. For 0xFF000000 the second colour is 0x00000000.
                    g.ColourFade(0, l, blend, colour);
                    g.ColourFade(duration, l, blend, colour & 0xFFFFFFu);
                } else {
                    g.ColourFade(duration, l, blend, colour & 0xFFFFFFu);
                    g.ColourFade(duration, l, blend, colour);
                }
            }
            s.SkipTimeOnce();
            return true;
        }
        case Cmd("bg"): g.SetBackground(static_cast<uint32_t>(arg(1))); return true;
        case Cmd("mb"): g.SetRedrawAll(arg(1) == 1); return true;
        case Cmd("dc"):
        case Cmd("sc"): {
            const bool effect = s.Code() == Cmd("dc");
            const int32_t ch = arg(1);
            // Effect channels run 0..14 and stream channels 0..15. A channel outside its range is
            // reported and no channel is set.
            if (ch < 0 || ch >= (effect ? kEffectChannels : kStreamChannels)) {
                s.ReportError(
                    Sj(effect ? "\\dc:範囲外のチャンネルを指定しました" : "\\sc:範囲外のチャンネルを指定しました"));
            } else if (effect) {
                g.SetWipeEffectChannel(static_cast<uint8_t>(ch));
            } else {
                g.SetWipeStreamChannel(static_cast<uint8_t>(ch));
            }
            return true;
        }
        case Cmd("cc"):
            // A non-empty first field is evaluated and its value is thrown away; an empty field is
            // not evaluated at all.
            if (!s.FieldEmpty(1)) arg(1);
            return true;
        // Answers 1 only while the graphic's kind is tkFrozen.
        case Cmd("?c"): result(g.Kind() == tkFrozen ? 1 : 0); return true;
        case Cmd("?mb"): result(g.RedrawAll() ? 1 : 0); return true;
        case Cmd("?bg"): result(static_cast<int32_t>(g.Background())); return true;
        case Cmd("?dc"): result(g.WipeEffectChannel()); return true;
        case Cmd("?sc"): result(g.WipeStreamChannel()); return true;
        default: return false;
    }
}

bool CameraCommand(ICommandContext& s, TCamera& cam) {
    auto arg = [&](size_t i) { return s.IntArg(i); };
    switch (s.Code()) {
        case Cmd("p"): {
            const int32_t x = arg(1), y = arg(2), duration = arg(3);
            cam.MoveTo(x, y, duration);
            return true;
        }
        // Only the low byte of the argument is kept, so 257 gives curve 1.
        case Cmd("mm"): cam.SetCurve(static_cast<uint8_t>(arg(1) & 0xFF)); return true;
        case Cmd("i"): cam.Reset(); return true;
        // The camera's target X and Y go to ResultInt[0] and ResultInt[1].
        case Cmd("?p"):
            s.ClearResults();
            s.SetResultInt(cam.TargetX(), 0);
            s.SetResultInt(cam.TargetY(), 1);
            return true;
        case Cmd("?mm"):
            s.ClearResults();
            s.SetResultInt(cam.Curve());
            return true;
        default: return false;
    }
}

}  // namespace

void RegisterScreenEffectCommands(TObjectCommandRegistry& registry, TZelGraphic& graphic, TCamera& camera) {
    registry.Register(kKindEffect,
                      [&graphic](ICommandContext& c, std::string_view) { return EffectCommand(c, graphic); });
    registry.Register(kKindCamera,
                      [&camera](ICommandContext& c, std::string_view) { return CameraCommand(c, camera); });
}

}  // namespace zel
