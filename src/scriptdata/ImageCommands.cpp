/*
 * Carries out the script words of the image kinds on an image object and its animation, and holds
 * the helpers the image payloads share for keyboard navigation and display resets. ImageCommand
 * switches on the word's code: setting words change the image or its animation, query words answer
 * through the context's results, and an unknown word returns false so a caller can try its own
 * words. RegisterImageKinds gives both image kinds the same factory and the same word handler,
 * which passes the manager along so "mem" can find a list object by name. RememberImage and
 * RestoreImage are used as a pair around a display reset.
 */
#include "scriptdata/ImageCommands.h"

#include <algorithm>

#include "anim/AnimationBmpLib.h"
#include "base/IntMath.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

namespace {

// A layer argument: outside 0..255 means every layer.
template <class F>
void ForLayers(int32_t layer, F&& f) {
    // Example: 3 calls f once with 3, while -1 or 300 calls f for each layer 0..255.
    if (layer >= 0 && layer <= 255) {
        f(layer);
    } else {
        for (int i = 0; i < 256; ++i) f(i);
    }
}

}  // namespace

// A one-line state text: the first file name, the position, the layer and whether the image is
// shown.
std::string TImageObjectPayload::DescribeState() const {
    return image.FileName(0) + " at " + std::to_string(image.X()) + "," + std::to_string(image.Y()) + " layer " +
           std::to_string(image.Layer()) + (image.Visible() ? " shown" : " hidden");
}

bool ImageNavigationPoint(const TImageLib& image, uint32_t layerMask, int32_t& x, int32_t& y) {
    // Not a target while hidden or when its mouse mask shares no bit with layerMask; a (0,0)
    // offset also keeps it out, so an object takes part only once "sp" has given it an offset.
    if (!image.Visible() || (layerMask & static_cast<uint32_t>(image.MouseMask())) == 0) return false;
    if (image.ButtonOffsetX() == 0 && image.ButtonOffsetY() == 0) return false;
    // From the object's position (the point "p" set), not its anchored corner.
    x = SatInt32(int64_t{image.X()} + image.ButtonOffsetX());
    y = SatInt32(int64_t{image.Y()} + image.ButtonOffsetY());
    return true;
}

void RememberImage(TImageLib& image, TRememberedImage& kept) {
    // Deferred state is recorded before the snapshot; only the first file name is kept, and
    // RestoreImage compares it with the current one.
    image.RecordDeferred();
    kept = {image.Visible(), image.Enabled(), image.FileName(0)};
}

void RestoreImage(TImageLib& image, const TRememberedImage& kept) {
    // Nothing is done when nothing was remembered or the main file is unchanged, so an image that
    // kept its picture is left undisturbed.
    if (kept.main.empty() || image.FileName(0) == kept.main) return;
    image.ApplyDeferred();
    // A disabled object that was in view but is hidden after ApplyDeferred is shown and disabled
    // again rather than left hidden.
    if (kept.visible && !kept.enabled && !image.Visible()) {
        image.Show();
        image.Disable();
    }
}

bool ImageCommand(ICommandContext& c, TImageLib& img, TZelObjectManager* objects) {
    auto n = [&](size_t i) { return c.IntArg(i); };
    TAnimationBmp& anim = img.Animation();
    switch (c.Code()) {
        case Cmd("l"): {
            // given keeps the names as written for the error text; files holds what the search
            // paths resolved them to.
            std::string given[TImageLib::kFileCount], files[TImageLib::kFileCount];
            for (int i = 0; i < TImageLib::kFileCount; ++i) {
                given[i] = c.StrArg(size_t(i) + 1);
                files[i] = c.FoundFile(given[i]);
            }
            // Only the first two given names appear in the failure message; loaded or not, the
            // word ends with SkipTimeOnce.
            if (!img.Load(files[0], files[1], false, false, files[2], files[3], files[4]))
                c.ReportError(Sj("\\l：画像にロードに失敗：") + given[0] + ":" + given[1]);
            c.SkipTimeOnce();
            return true;
        }
        case Cmd("fr"): {
            // A filled colour cell, not a picture: any four integers will do.
            img.LoadRect(n(1), n(2), n(3), n(4), static_cast<uint32_t>(n(5)));
            return true;
        }
        case Cmd("i"): img.Reset(); return true;
        case Cmd("e"): img.Enable(); return true;
        case Cmd("d"): img.Disable(); return true;
        case Cmd("p"): img.MoveTo(n(1), n(2), n(3), n(4)); return true;
        // The target alpha is clamped: 300 becomes 255 and -5 becomes 0; the second argument is
        // passed unchanged.
        case Cmd("a"): img.FadeTo(std::clamp(n(1), 0, 255), n(2)); return true;
        case Cmd("mm"): img.SetCurve(static_cast<uint8_t>(n(1))); return true;
        case Cmd("m"): {
            // The field is evaluated rather than read as an integer: a text result starts the
            // label by name, any other result starts it by number.
            const TReturnValue v = c.Evaluate(c.Field(1));
            if (v.Kind == rkString) img.StartLabel(v.Text, true);
            else img.StartLabelNumber(v.IntValue, true);
            return true;
        }
        case Cmd("alg"): img.SetAnchor(n(1), n(2)); return true;
        case Cmd("ds"): img.SetHoverRect(n(1), n(2), n(3), n(4)); return true;
        case Cmd("sp"): img.SetButtonOffset(n(1), n(2)); return true;
        // "in" sets the mouse mask and "out" the draw mask, each keeping the other mask; an empty
        // argument means 255.
        case Cmd("in"): img.SetMasks(c.FieldEmpty(1) ? 255 : n(1), img.DrawMask()); return true;
        case Cmd("out"): img.SetMasks(img.MouseMask(), c.FieldEmpty(1) ? 255 : n(1)); return true;
        case Cmd("ui"):
            for (size_t i = 0; i < 4; ++i)
                if (!c.FieldEmpty(i + 1)) img.userInts[i] = n(i + 1);
            return true;
        case Cmd("us"):
            for (size_t i = 0; i < 4; ++i)
                if (!c.FieldEmpty(i + 1)) img.userStrings[i] = CutToBytes(c.StrArg(i + 1), 63);
            return true;
        case Cmd("dc"): {
            const int32_t ch = n(1);
            // An out-of-range channel is reported and the current channel kept; the word still
            // counts as handled.
            if (ch < 0 || ch >= TImageLib::kEffectChannels) c.ReportError(Sj("\\dc:範囲外のチャンネルを指定しました"));
            else img.SetEffectChannel(ch);
            return true;
        }
        case Cmd("sc"): {
            const int32_t ch = n(1);
            if (ch < 0 || ch >= TImageLib::kStreamChannels) c.ReportError(Sj("\\sc:範囲外のチャンネルを指定しました"));
            else img.SetStreamChannel(ch);
            return true;
        }
        case Cmd("ps"): img.SetSpeedPercent(n(1)); return true;
        case Cmd("tmp"): img.SetPaused(n(1) == 1); return true;
        case Cmd("ss"): img.SetHitArea(n(1), n(2), n(3), n(4)); return true;
        case Cmd("lsk"): {
            const int32_t ms = n(2);
            // Sets the time of one layer or, for a layer outside 0..255, of every layer; "lst"
            // does the same for the wait.
            ForLayers(n(1), [&](int l) { anim.SetTime(l, ms); });
            return true;
        }
        case Cmd("lst"): {
            const int32_t ms = n(2);
            ForLayers(n(1), [&](int l) { anim.SetWait(l, ms); });
            return true;
        }
        // Indexes outside the 16 texts are ignored.
        case Cmd("flt"): img.SetFrameName(n(1), c.StrArg(2)); return true;
        case Cmd("mem"): {
            const std::string target = c.StrArg(1);
            // The manager is needed to look the name up; without one, or when the name is not a
            // list object, the error is reported.
            TZelObjectDataCustom* o = objects ? objects->Find(target) : nullptr;
            auto* list = o ? dynamic_cast<TStringListPayload*>(o->Payload()) : nullptr;
            if (!list) {
                c.ReportError(Sj("\\mem:list型を引数に指定してください"));
                return true;
            }
            const std::string& memo = anim.Memo();
            // Memo lines are appended after the list's existing lines; the list is not cleared
            // first.
            for (std::string_view line : SplitLines(memo, true)) list->List.Lines().emplace_back(line);
            return true;
        }
        // ---- queries ----
        case Cmd("?a"): c.AnswerInts({img.TargetAlpha()}); return true;
        case Cmd("?e"): c.AnswerInts({img.Visible() ? 1 : 0}); return true;
        case Cmd("ge"):
            c.SetResultInt(img.Visible() ? 1 : 0);
            c.SetResultStr(img.Visible() ? "Enable" : "Disable");
            return true;
        case Cmd("gf"):
            c.SetResultInt(img.Loaded() ? 1 : 0);
            c.SetResultStr(img.FileName(0));
            return true;
        case Cmd("?l"):
            c.ClearResults();
            for (int i = 0; i < TImageLib::kFileCount; ++i) c.SetResultStr(img.FileName(i), i);
            return true;
        // "?m" clears the results and then shares the "gm" answer; "gm" alone writes element 0
        // without clearing.
        case Cmd("?m"): c.ClearResults(); [[fallthrough]];
        case Cmd("gm"):
            c.SetResultInt(img.LabelNumber());
            c.SetResultStr(img.LabelName());
            return true;
        case Cmd("?mm"): c.AnswerInts({img.Curve()}); return true;
        // Left and Top each take their own argument (1 and 2); the layer is answered third.
        case Cmd("?p"): c.AnswerInts({img.Left(n(1)), img.Top(n(2)), img.Layer()}); return true;
        case Cmd("gx"): c.SetResultInt(img.Left(n(1))); return true;
        case Cmd("gy"): c.SetResultInt(img.Top(n(1))); return true;
        case Cmd("gz"): c.SetResultInt(img.Layer()); return true;
        case Cmd("?alg"): c.AnswerInts({img.AnchorX(), img.AnchorY()}); return true;
        case Cmd("?wh"): {
            // Without an argument this answers the image's own size; with one, the size of that
            // picture of the animation, and the cleared results stay empty when there is no such
            // picture.
            if (c.FieldEmpty(1)) {
                c.AnswerInts({img.Width(), img.Height()});
            } else {
                c.ClearResults();
                const TARGB8888* p = anim.Picture(n(1));
                if (p) {
                    c.SetResultInt(p->Width(), 0);
                    c.SetResultInt(p->Height(), 1);
                }
            }
            return true;
        }
        case Cmd("?sp"): c.AnswerInts({img.ButtonOffsetX(), img.ButtonOffsetY()}); return true;
        case Cmd("?in"): c.AnswerInts({img.MouseMask()}); return true;
        case Cmd("?out"): c.AnswerInts({img.DrawMask()}); return true;
        case Cmd("?ui"):
            c.AnswerInts({img.userInts[0], img.userInts[1], img.userInts[2], img.userInts[3]});
            return true;
        case Cmd("?us"):
            c.ClearResults();
            for (int i = 0; i < 4; ++i) c.SetResultStr(img.userStrings[static_cast<size_t>(i)], i);
            return true;
        case Cmd("?dc"): c.AnswerInts({img.EffectChannel()}); return true;
        case Cmd("?sc"): c.AnswerInts({img.StreamChannel()}); return true;
        case Cmd("?ps"): c.AnswerInts({img.SpeedPercent()}); return true;
        case Cmd("?tmp"): c.AnswerInts({img.Paused() ? 1 : 0}); return true;
        // Queries clamp the layer to 0..255 instead of spreading over every layer as the setting
        // words do, so -1 reads layer 0; the time is rounded half to even.
        case Cmd("?lsk"): c.AnswerInts({RoundHalfEven(anim.LayerTime(std::clamp(n(1), 0, 255)))}); return true;
        case Cmd("?lst"): c.AnswerInts({RoundHalfEven(anim.LayerWait(std::clamp(n(1), 0, 255)))}); return true;
        case Cmd("?flt"):
            c.ClearResults();
            c.SetResultStr(img.FrameName(n(1)));
            return true;
        case Cmd("?tt"): c.AnswerInts({anim.TotalTime()}); return true;
        // Not an image word: false lets the message window and button families go on to their own
        // words.
        default: return false;
    }
}

void RegisterImageKinds(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                        IAnimationSound* sound) {
    // Both image kinds share one factory and one word handler; resources and objects are captured
    // by reference, so they must outlive the manager's use of these handlers.
    for (uint8_t kind : {kKindImage, kKindSysImage})
        RegisterPayloadKind<TImageObjectPayload>(
            objects, kind,
            [files, &resources, sound] { return std::make_unique<TImageObjectPayload>(files, resources, sound); },
            [&objects](ICommandContext& c, TImageObjectPayload& p) { return ImageCommand(c, p.image, &objects); });
}

}  // namespace zel
