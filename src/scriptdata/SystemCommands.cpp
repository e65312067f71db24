/*
 * Handles the words of the system object, the system-key table and the two system image layers,
 * and registers them together with the configuration words. SystemCommand first maps request words
 * to request codes through RequestOf and hands them to the host; the remaining words read or write
 * the host's switches, with the "?" words clearing results before answering. SystemKeyCommand
 * forwards to a key table that may be null, and the cursor kinds reuse ImageCommand on whichever
 * layer the host returns.
 */
#include "scriptdata/SystemCommands.h"

#include "anim/ImageLib.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "scriptdata/ConfigCommands.h"
#include "scriptdata/ImageCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectData.h"

namespace zel {

namespace {

constexpr uint8_t kKindScreenCursor = 11, kKindCursor = 12, kKindSystemKey = 31;
// Masks with the low 28 and the low 24 bits set; "lk", "in" or "out" with an empty first field
// stores them.
constexpr uint32_t kAllLocks = 0x0FFFFFFF, kAllLayers = 0xFFFFFF;

// Request codes of the request words (the shell's SystemRequest numbers).
int32_t RequestOf(int32_t code) {
    // 0 means "not a request word", which the if-initialiser in SystemCommand relies on to fall
    // through to its switch; only the default case returns 0.
    switch (code) {
        case Cmd("e"): return 1;
        case Cmd("ee"): return 2;
        case Cmd("m"): return 3;
        case Cmd("h"): return 4;
        case Cmd("rr"): return 7;
        case Cmd("s"): return 9;
        case Cmd("l"): return 10;
        case Cmd("c"): return 11;
        case Cmd("qs"): return 16;
        case Cmd("ql"): return 17;
        case Cmd("rsr"): return 21;
        case Cmd("fm"): return 24;
        default: return 0;
    }
}

// Called only for the four layout words, so slot 3 is reached by "hf".
int LayoutSlot(int32_t code) {
    switch (code) {
        case Cmd("lf"): return 0;
        case Cmd("sf"): return 1;
        case Cmd("mf"): return 2;
        default: return 3;
    }
}

// A save text: every "[" ... "]" group left out (nesting counted, a "]"
// without its "[" taken as text), cut to 63 bytes on a whole character.
std::string SaveText(std::string_view text) {
    // Traced: "ab[x[y]z]c]d" skips "[x[y]z]" as depth goes 1, 2, 1, 0, then keeps the unmatched
    // "]" as text, giving "abc]d".
    std::string out;
    int depth = 0;
    // Steps by whole characters and tests n == 1, so a trail byte of a two-byte character that
    // equals a bracket byte is never taken as a bracket.
    for (size_t i = 0; i < text.size(); i = NextCharPos(text, i)) {
        const size_t n = CharLen(text, i);
        if (n == 1 && text[i] == '[') {
            ++depth;
            continue;
        }
        if (n == 1 && text[i] == ']' && depth > 0) {
            --depth;
            continue;
        }
        if (depth == 0) out.append(text.substr(i, n));
    }
    return CutToBytes(out, 63);
}

void IntResult(ICommandContext& c, int32_t v) {
    c.ClearResults();
    c.SetResultInt(v);
}

bool SystemCommand(ICommandContext& c, ISystemObjectHost& h) {
    const int32_t code = c.Code();
    if (const int32_t request = RequestOf(code)) {
        // "e" and "fm" take no label.
        const bool labelled = code != Cmd("e") && code != Cmd("fm");
        // The label is read through LabelArgument from the raw field rather than as a plain string
        // argument.
        h.SetRequest(request, labelled ? c.LabelArgument(c.Field(1)) : std::string());
        return true;
    }
    switch (code) {
        case Cmd("r"): {
            // ResetTo: "label,script file".
            h.SetRequest(8, c.LabelArgument(c.Field(1)) + "," + c.StrArg(2));
            return true;
        }
        // An explicit 0 clears every lock; only an empty field means all locks.
        case Cmd("lk"): h.LockWord() = c.FieldEmpty(1) ? kAllLocks : static_cast<uint32_t>(c.IntArg(1)); return true;
        case Cmd("?lk"): IntResult(c, static_cast<int32_t>(h.LockWord())); return true;
        case Cmd("lkc"): h.CustomKeyMask() = static_cast<uint32_t>(c.IntArg(1)); return true;
        case Cmd("ckc"): h.CustomCheckedMask() = static_cast<uint32_t>(c.IntArg(1)); return true;
        case Cmd("?lkc"): IntResult(c, static_cast<int32_t>(h.CustomKeyMask())); return true;
        case Cmd("?ckc"): IntResult(c, static_cast<int32_t>(h.CustomCheckedMask())); return true;
        case Cmd("in"):
        case Cmd("out"):
            // "in" writes mask 0 (input) and "out" mask 1 (drawing).
            h.LayerMask(code == Cmd("in") ? 0 : 1) = c.FieldEmpty(1) ? kAllLayers : static_cast<uint32_t>(c.IntArg(1));
            return true;
        case Cmd("?in"): IntResult(c, static_cast<int32_t>(h.LayerMask(0))); return true;
        case Cmd("?out"): IntResult(c, static_cast<int32_t>(h.LayerMask(1))); return true;
        case Cmd("run"): {
            const int32_t n = c.IntArg(1);
            // 0 or a negative count, such as -5, restores 2048.
            h.SegmentsPerFrame() = n < 1 ? 2048 : n;
            return true;
        }
        case Cmd("?run"): IntResult(c, h.SegmentsPerFrame()); return true;
        case Cmd("p"): {
            const int32_t n = c.IntArg(1);
            // A mode outside 0..4 is ignored and the current mode stays.
            if (n >= 0 && n <= 4) h.SetPlayModeWord(n);
            return true;
        }
        case Cmd("?p"): IntResult(c, h.PlayMode()); return true;
        // A negative delay is stored as 0.
        case Cmd("ap"): h.AutoPlayDelay() = std::max(c.IntArg(1), 0); return true;
        case Cmd("?ap"): IntResult(c, h.AutoPlayDelay()); return true;
        // Any nonzero value is stored as 1, and the query folds the stored value the same way.
        case Cmd("ss"): h.SceneSkip() = c.IntArg(1) != 0 ? 1 : 0; return true;
        case Cmd("?ss"): IntResult(c, h.SceneSkip() != 0 ? 1 : 0); return true;
        // A query despite its plain name: it clears the results and answers whether the host runs
        // without waits.
        case Cmd("skp"): IntResult(c, h.NoWait() ? 1 : 0); return true;
        case Cmd("sr"):
        case Cmd("sret"): {
            // Both words store the same label, cut to 127 bytes.
            h.SceneLabel() = CutToBytes(c.LabelArgument(c.Field(1)), 127);
            return true;
        }
        case Cmd("?sr"):
            c.ClearResults();
            c.SetResultStr(h.SceneLabel());
            return true;
        case Cmd("lf"):
        case Cmd("sf"):
        case Cmd("mf"):
        case Cmd("hf"): {
            // Each names a file under its screen's folder; the next opening uses it.
            h.LayoutName(LayoutSlot(code)) = CutToBytes(c.StrArg(1), 127);
            return true;
        }
        case Cmd("n"):
            for (size_t i = 0; i < 4; ++i)
                h.SaveText(int(i)) = c.FieldEmpty(i + 1) ? std::string() : SaveText(c.StrArg(i + 1));
            return true;
        case Cmd("?n"):
            c.ClearResults();
            for (int i = 0; i < 4; ++i) c.SetResultStr(h.SaveText(i), i);
            return true;
        case Cmd("v"):
        case Cmd("fc"):
        case Cmd("tc"):
            // Without a configuration the word is reported as not handled.
            if (!h.Config()) return false;
            // "v" is text 0, "fc" 1 and "tc" 2; the queries below use the same numbering.
            h.Config()->Text(code == Cmd("v") ? 0 : code == Cmd("fc") ? 1 : 2) = c.StrArg(1);
            return true;
        case Cmd("?v"):
        case Cmd("?fc"):
        case Cmd("?tc"):
            if (!h.Config()) return false;
            c.ClearResults();
            c.SetResultStr(h.Config()->Text(code == Cmd("?v") ? 0 : code == Cmd("?fc") ? 1 : 2));
            return true;
        default: return false;
    }
}

bool SystemKeyCommand(ICommandContext& c, ISystemKeyTable* keys) {
    switch (c.Code()) {
        case Cmd("a"):
            // With a null table the word is still accepted and does nothing.
            if (keys) {
                // The action word is usually written bare ("menu"): read like a
                // label, and an action word as written even where a variable
                // has its name ("log" is the log object's).
                const std::string_view written = TrimBlanks(c.Field(2));
                const std::string action =
                    keys->IsActionWord(written) ? std::string(written) : c.LabelArgument(c.Field(2));
                // Fields: 1 the key code, 2 the action, 3 the label, 4 a number passed on as its
                // decimal text.
                keys->Bind(static_cast<uint32_t>(c.IntArg(1)), action, std::to_string(c.IntArg(4)),
                           c.LabelArgument(c.Field(3)));
            }
            return true;
        case Cmd("d"):
            if (keys) keys->Unbind(static_cast<uint32_t>(c.IntArg(1)));
            return true;
        case Cmd("i"):
            if (keys) keys->Clear();
            return true;
        case Cmd("lk"):
            // Only 1 disables; 2, like 0, enables.
            if (keys) keys->SetDisabled(c.IntArg(1) == 1);
            return true;
        // With no table the answer is 0.
        case Cmd("?lk"): IntResult(c, keys && keys->Disabled() ? 1 : 0); return true;
        default: return false;
    }
}

}  // namespace

void RegisterSystemCommands(TObjectCommandRegistry& registry, ISystemKeyTable* keys) {
    registry.Register(kKindSystem, [](ICommandContext& c, std::string_view) {
        ISystemObjectHost* h = c.SystemHost();
        // Without a host for the running script the word is reported as not handled.
        return h && SystemCommand(c, *h);
    });
    RegisterConfigCommands(registry);
    registry.Register(kKindSystemKey,
                      [keys](ICommandContext& c, std::string_view) { return SystemKeyCommand(c, keys); });
    // kind is captured by value so each handler keeps its own; the screen cursor kind asks the
    // host for the notice layer.
    for (const uint8_t kind : {kKindCursor, kKindScreenCursor}) {
        registry.Register(kind, [kind](ICommandContext& c, std::string_view) {
            ISystemObjectHost* h = c.SystemHost();
            TImageLib* layer = h ? h->SystemLayer(kind == kKindScreenCursor) : nullptr;
            // A script without that layer gives null, and the word is then not handled.
            return layer && ImageCommand(c, *layer, h->ObjectManager());
        });
    }
}

}  // namespace zel
