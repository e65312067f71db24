/*
 * Implements the scroll-bar kind. Its payload holds a TImageScrollBar built from a knob image and
 * a track image, and ScrollBarCommand maps the bar's words onto it. The knob's own settings are
 * handed to ImageCommand on the knob: the user values, the channel words and their questions.
 * After a channel word, the channel is copied to the whole bar. RegisterScrollBarKind gives each
 * payload the manager, so pointer moves carry its modifier keys.
 */
#include "scriptdata/ScrollBarCommands.h"

#include "base/Sjis.h"
#include "scriptdata/ImageCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

std::string TScrollBarObjectPayload::DescribeState() const {
    return "scroll bar " + bar.KnobFile() + ":" + bar.TrackFile() + " value " + std::to_string(bar.Value()) + " of " +
           std::to_string(bar.Maximum()) + (bar.Visible() ? " shown" : " hidden");
}

void TScrollBarObjectPayload::PointerMove(uint32_t layerMask, int32_t x, int32_t y) {
    // Without a manager the modifiers are 0.
    bar.SetMouse(layerMask, objects_ ? objects_->PointerModifiers() : 0, x, y);
}

bool ScrollBarCommand(ICommandContext& c, TImageScrollBar& bar, TZelObjectManager* objects) {
    auto n = [&](size_t i) { return c.IntArg(i); };
    TImageLib& knob = bar.Knob();
    switch (c.Code()) {
        case Cmd("l"): {
            // given keeps the names as evaluated, for the error line. files holds the names found
            // through the search paths, or the given names when nothing is found. A non-zero field
            // 3 passes true as the third Load argument.
            std::string given[2], files[2];
            for (size_t i = 0; i < 2; ++i) {
                given[i] = c.StrArg(i + 1);
                files[i] = c.FoundFile(given[i]);
            }
            if (!bar.Load(files[0], files[1], n(3) != 0))
                c.ReportError(Sj("\\l：画像にロードに失敗：") + given[0] + ":" + given[1]);
            return true;
        }
        case Cmd("i"): bar.Reset(); return true;
        case Cmd("e"): bar.Enable(); return true;
        case Cmd("d"): bar.Disable(); return true;
        case Cmd("p"): bar.SetPosition(n(1), n(2), n(3)); return true;
        case Cmd("v"): bar.SetValue(n(1)); return true;
        case Cmd("mv"): bar.SetMaximum(n(1)); return true;
        // "in" changes only the mouse mask and "out" only the draw mask, each keeping the other
        // mask from the knob; an empty field gives 255.
        case Cmd("in"): bar.SetMasks(c.FieldEmpty(1) ? 255 : n(1), knob.DrawMask()); return true;
        case Cmd("out"): bar.SetMasks(knob.MouseMask(), c.FieldEmpty(1) ? 255 : n(1)); return true;
        // The channel checks of the image words; both parts take the channel.
        case Cmd("dc"):
            // The image word checks and sets the knob's channel. The bar then takes whatever
            // channel the knob holds afterwards.
            ImageCommand(c, knob, objects);
            bar.SetEffectChannel(knob.EffectChannel());
            return true;
        case Cmd("sc"):
            ImageCommand(c, knob, objects);
            bar.SetStreamChannel(knob.StreamChannel());
            return true;
        // The user values are kept with the knob (and saved with it).
        case Cmd("ui"):
        case Cmd("us"):
        case Cmd("?ui"):
        case Cmd("?us"):
        case Cmd("?in"):
        case Cmd("?out"):
        case Cmd("?dc"):
        // These return ImageCommand's own answer for the knob.
        case Cmd("?sc"): return ImageCommand(c, knob, objects);
        case Cmd("?e"): c.AnswerInts({bar.Visible() ? 1 : 0}); return true;
        case Cmd("?l"):
            c.ClearResults();
            c.SetResultStr(bar.KnobFile(), 0);
            c.SetResultStr(bar.TrackFile(), 1);
            return true;
        case Cmd("?p"): c.AnswerInts({bar.X(), bar.Y(), bar.Layer()}); return true;
        case Cmd("?v"):
            c.ClearResults();
            // "?v" and "?mv" set a value only while the bar is visible; for a hidden bar the
            // Result variables stay cleared.
            if (bar.Visible()) c.SetResultInt(bar.Value());
            return true;
        case Cmd("?mv"):
            c.ClearResults();
            if (bar.Visible()) c.SetResultInt(bar.Maximum());
            return true;
        default: return false;
    }
}

void RegisterScrollBarKind(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                           IAnimationSound* sound) {
    // The factory and the handler capture the manager by reference, so it must outlive the
    // payloads it makes.
    RegisterPayloadKind<TScrollBarObjectPayload>(
        objects, kKindScrollBar,
        [files, &resources, sound, &objects] {
            return std::make_unique<TScrollBarObjectPayload>(files, resources, sound, &objects);
        },
        [&objects](ICommandContext& c, TScrollBarObjectPayload& p) { return ScrollBarCommand(c, p.bar, &objects); });
}

}  // namespace zel
