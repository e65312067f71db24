/*
 * Answers the words of the input kind: key tests, pointer and wheel readings, pointer moves,
 * keyboard navigation between objects, cursor settings, and taking a pending button click or
 * scroll-bar change. Reading and moving go through IInputWordsHost, which may be null; then key
 * tests answer 0, the pointer answers kNoPosition and moving words do nothing. Settings words
 * write into the system host's slots when there is one, so the script keeps them, and also pass
 * them to the input host or the manager. RegisterInputCommands binds InputWord to the kind and
 * ignores the object's name.
 */
#include "scriptdata/InputCommands.h"

#include <charconv>

#include "base/Sjis.h"
#include "scriptdata/ButtonCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/ScrollBarCommands.h"
#include "scriptdata/SystemCommands.h"
#include "scriptdata/uZelObjectData.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

namespace {

constexpr uint8_t kKindInput = 30;
// Pointer coordinates answered with no input host; "bs" also does nothing when the host's pointer
// reads as this value.
constexpr int32_t kNoPosition = -100000;

// A pending click of a button or change of a scroll bar, consumed: the first
// object of KIND with one answers its name and user values (after the results
// are cleared); with none, the results are left as they were.
template <typename Payload, typename Pending>
void TakePending(ICommandContext& c, TZelObjectManager& objects, uint8_t kind, Pending pending) {
    // Slots are scanned in order, so with several pending objects the lowest slot answers and only
    // its pending state is consumed on this call.
    for (size_t i = 0; i < objects.Slots(); ++i) {
        TZelObjectDataCustom* o = objects.At(i);
        // Empty slots, other kinds and payloads of another type are skipped.
        if (!o || o->TypeNo != kind) continue;
        auto* p = dynamic_cast<Payload*>(o->Payload());
        if (!p) continue;
        const std::array<int32_t, 4>* ints = nullptr;
        const std::array<std::string, 4>* strs = nullptr;
        // pending consumes the object's pending state and points ints and strs at its user values;
        // on false both stay null and the scan goes on.
        if (!pending(*p, ints, strs)) continue;
        // Not a query word: only the elements it answers change.
        c.SetResultObj(o->ObjectName, 0);
        // Elements 0..3 of the integer and text results get the four user values, after the name
        // went to ResultObj element 0.
        for (int32_t j = 0; j < 4; ++j) {
            c.SetResultInt((*ints)[static_cast<size_t>(j)], j);
            c.SetResultStr((*strs)[static_cast<size_t>(j)], j);
        }
        return;
    }
}

// The direction word of "bs" (any case): (dx, dy), or false.
bool Direction(std::string_view word, int32_t& dx, int32_t& dy) {
    // Case is ignored, so "Left" gives (-1, 0); dx and dy are zeroed first, leaving them 0 for an
    // unknown word.
    const std::string w = AsciiLower(word);
    dx = dy = 0;
    if (w == "up") dy = -1;
    else if (w == "down") dy = 1;
    else if (w == "left") dx = -1;
    else if (w == "right") dx = 1;
    else return false;
    return true;
}

bool InputWord(ICommandContext& c, TZelObjectManager& objects, IInputWordsHost* in) {
    switch (c.Code()) {
        // Without a host the key test answers 0.
        case Cmd("k"): c.AnswerInts({in && in->Test(static_cast<uint32_t>(c.IntArg(1))) ? 1 : 0}); return true;
        case Cmd("kl"): {
            c.ClearResults();
            if (!in) return true;
            // Results were cleared first, so with no host or no active code they stay empty; at
            // most kMaxListedCodes codes are listed.
            const std::vector<std::string> codes = in->ActiveCodes(static_cast<uint32_t>(c.IntArg(1)));
            for (size_t i = 0; i < codes.size() && i < kMaxListedCodes; ++i) {
                int32_t v = 0;
                // A code that is not a number leaves v at 0, and only leading digits count, so
                // "12x" gives 12.
                std::from_chars(codes[i].data(), codes[i].data() + codes[i].size(), v);
                c.SetResultInt(v, static_cast<int32_t>(i));
            }
            return true;
        }
        case Cmd("mp"):
            if (in) c.AnswerInts({in->PointerX(), in->PointerY()});
            else c.AnswerInts({kNoPosition, kNoPosition});
            return true;
        case Cmd("mw"): c.AnswerInts({in ? in->WheelDelta() : 0}); return true;
        case Cmd("smp"): {
            // Both arguments are read even when there is no host.
            const int32_t x = c.IntArg(1), y = c.IntArg(2);
            if (in) in->MovePointer(x, y);
            return true;
        }
        case Cmd("bs"): {
            int32_t dx = 0, dy = 0;
            // The direction is usually written bare ("left"): read like a label.
            if (!in || !Direction(c.LabelArgument(c.Field(1)), dx, dy)) return true;
            const int32_t x = in->PointerX(), y = in->PointerY();
            if (x == kNoPosition || y == kNoPosition) return true;
            ISystemObjectHost* h = c.SystemHost();
            // Targets must share a bit with the system host's layer mask 0, or with 0xFFFFFF when
            // there is no system host.
            const uint32_t mask = h ? h->LayerMask(0) : 0xFFFFFFu;
            const TPoint p = objects.FindNearestPoint(x, y, mask, in->ScreenWidth(), in->ScreenHeight(), dx, dy);
            // The pointer is moved only when the nearest point found differs from where it already
            // is.
            if (p.X != x || p.Y != y) in->MovePointer(p.X, p.Y);
            return true;
        }
        // The script keeps these settings (every frame hands them on again,
        // and a save holds them); they also take effect at once.
        case Cmd("bsv"): {
            const int32_t along = c.IntArg(1), across = c.IntArg(2);
            if (ISystemObjectHost* h = c.SystemHost()) {
                // Slot false takes the along weight and slot true the across weight; a null slot
                // is skipped.
                if (int32_t* w = h->NavigationWeight(false)) *w = along;
                if (int32_t* w = h->NavigationWeight(true)) *w = across;
            }
            objects.SetNavigationWeights(along, across);
            return true;
        }
        case Cmd("?bsv"): c.AnswerInts({objects.NavigationAlong(), objects.NavigationAcross()}); return true;
        case Cmd("ms"): {
            // Only 1 shows the cursor; any other value hides it.
            const bool shown = c.IntArg(1) == 1;
            if (ISystemObjectHost* h = c.SystemHost())
                if (uint8_t* v = h->CursorVisible()) *v = shown ? 1 : 0;
            if (in) in->SetCursorVisible(shown);
            return true;
        }
        case Cmd("mh"): {
            const int32_t delay = c.IntArg(1);
            if (ISystemObjectHost* h = c.SystemHost())
                if (int32_t* v = h->CursorHideDelay()) *v = delay;
            if (in) in->SetCursorHideDelay(delay);
            return true;
        }
        case Cmd("sk"):
            if (in) in->Inject(static_cast<uint32_t>(c.IntArg(1)));
            return true;
        case Cmd("sc"): {
            int32_t* settle = c.InputSettle();
            // With no settle counter the answer is 0.
            const bool recent = settle && *settle > 0;
            c.AnswerInts({recent ? 1 : 0});
            // One click is reported once until the next frame lowers the counter.
            if (recent) *settle = 1;
            return true;
        }
        case Cmd("gbc"):
            TakePending<TButtonObjectPayload>(c, objects, kKindButton,
                                              [](TButtonObjectPayload& p, const std::array<int32_t, 4>*& ints,
                                                 const std::array<std::string, 4>*& strs) {
                                                  // A countdown above 0 marks an unread click; setting
                                                  // it to 0 consumes it.
                                                  if (p.button.ClickCountdown() <= 0) return false;
                                                  p.button.SetClickCountdown(0);
                                                  ints = &p.button.userInts;
                                                  strs = &p.button.userStrings;
                                                  return true;
                                              });
            return true;
        case Cmd("gsc"):
            TakePending<TScrollBarObjectPayload>(c, objects, kKindScrollBar,
                                                 [](TScrollBarObjectPayload& p, const std::array<int32_t, 4>*& ints,
                                                    const std::array<std::string, 4>*& strs) {
                                                     // A positive drag countdown marks an unread change,
                                                     // and ConsumeChange is called before its values are
                                                     // answered.
                                                     if (p.bar.DragCountdown() <= 0) return false;
                                                     p.bar.ConsumeChange();
                                                     // A bar's user values live with its knob.
                                                     ints = &p.bar.Knob().userInts;
                                                     strs = &p.bar.Knob().userStrings;
                                                     return true;
                                                 });
            return true;
        default: return false;
    }
}

}  // namespace

void RegisterInputCommands(TZelObjectManager& objects, IInputWordsHost* input) {
    // objects is captured by reference, so it must outlive this handler.
    objects.Handlers().Register(
        kKindInput, [&objects, input](ICommandContext& c, std::string_view) { return InputWord(c, objects, input); });
}

}  // namespace zel
