/*
 * Handles the command words of message-window objects and the text-line words of the replacement
 * kind. MessageCommand offers each word to ImageCommand first. It then turns the text words into
 * AddText calls on the TMessageLib, building inline codes such as "[n,3]" with Printf, and answers
 * the query words through the Result variables. RegisterMessageKinds binds a payload factory and
 * MessageCommand to the message kind, then registers the button kinds. RegisterTextLineWords
 * routes "et" and "nt" to the reader's hooks and passes every other word to ReplacementRuleWord.
 */
#include "scriptdata/MessageCommands.h"

#include <cstdio>

#include "base/Sjis.h"
#include "scriptdata/ButtonCommands.h"
#include "scriptdata/DataCommands.h"
#include "scriptdata/ImageCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {

namespace {

// Type number of the "rep" kind, the kind that RegisterTextLineWords registers its handler on.
constexpr uint8_t kKindReplace = 15;

// A raw text argument: "{...}" gives what is between the brace and its
// matching closing brace, anything else is taken as written.
std::string RawText(std::string_view s) {
    // Any text that does not start with a brace is returned unchanged, the empty text included.
    if (s.empty() || s[0] != '{') return std::string(s);
    // depth counts the open braces. The brace at position 0 makes it 1, and the matching close is
    // the brace that brings it back to 0. For "{a{b}c}" depth goes 1, 2, 1, 0 at index 6, so the
    // result is substr(1, 5), which is "a{b}c".
    int depth = 0;
    for (size_t i = 0; i < s.size(); i = NextCharPos(s, i)) {
        // NextCharPos steps over whole characters, and characters longer than one byte are
        // skipped, so a byte inside a multi-byte character that equals a brace is never counted.
        if (CharLen(s, i) != 1) continue;
        if (s[i] == '{') ++depth;
        else if (s[i] == '}' && --depth == 0) return std::string(s.substr(1, i - 1));
    }
    // With no matching close brace, everything after the opening brace is returned: "{abc" gives
    // "abc".
    return std::string(s.substr(1));
}

// The text of "t" as written: everything after the comma that follows the
// word, blanks around it trimmed, so a line of text keeps its commas and the
// blanks after them. Without the segment, the fields joined again at the
// commas the dispatcher split them at (trailing empty fields are its padding).
std::string TextArgument(ICommandContext& c) {
    // If the segment's text after the first comma is " Hello, world  ", the result is "Hello,
    // world", and the inner comma and blank are kept.
    const std::string_view segment = c.Command().Segment;
    const size_t comma = segment.find(',');
    if (!segment.empty() && comma != std::string_view::npos) {
        std::string_view text = segment.substr(comma + 1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return std::string(text);
    }
    // Fallback: trailing empty fields are dropped, never going below field 1, and fields 1 onward
    // are joined with commas. With fields "t", "a", "b", "", "" the text is "a,b". Empty fields in
    // the middle are kept as empty pieces.
    size_t last = c.FieldCount();
    while (last > 1 && c.FieldEmpty(last - 1)) --last;
    std::string text;
    for (size_t i = 1; i < last; ++i) {
        if (i > 1) text += ',';
        text += c.Field(i);
    }
    return text;
}

// Formats at most two integers into a 64-byte buffer, and snprintf cuts off anything longer. b
// defaults to 0, and formats with a single conversion never read it.
std::string Printf(const char* fmt, int32_t a, int32_t b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace

// A one-line summary built from the window's state, pen position and visibility, for example
// "message state 2 pen 10,20 shown".
std::string TMessageObjectPayload::DescribeState() const {
    return "message state " + std::to_string(window.State()) + " pen " + std::to_string(window.PenX()) + "," +
           std::to_string(window.PenY()) + (window.Visible() ? " shown" : " hidden");
}

// Returns true for every word it handles, including ignored ones such as "bg". It returns false
// only for a word that neither the image words nor this switch knows.
bool MessageCommand(ICommandContext& c, TMessageLib& w, TZelObjectManager* objects) {
    if (ImageCommand(c, w, objects)) return true;
    // n(i) evaluates field i as an integer; past the last field it gives 0.
    auto n = [&](size_t i) { return c.IntArg(i); };
    switch (c.Code()) {
        case Cmd("t"): {
            const std::string text = TextArgument(c);
            // Text that starts with a brace goes through RawText, which strips the outer brace
            // pair; any other text is added as written.
            w.AddText(!text.empty() && text[0] == '{' ? RawText(text) : text);
            return true;
        }
        case Cmd("o"): {
            // The field is evaluated as an expression. An integer result is added in decimal and a
            // string result as its text.
            const TReturnValue v = c.Evaluate(c.Field(1));
            // A token result is reported with the field as written, and then still adds empty text
            // below.
            if (v.Kind == rkToken) c.ReportError(Sj("\\o：不正な値が入力されました：") + std::string(c.Field(1)));
            // Any other kind adds empty text, which still shows the window.
            w.AddText(v.Kind == rkInteger ? std::to_string(v.IntValue) : v.Kind == rkString ? v.Text : std::string());
            return true;
        }
        // These words add inline codes to the text. "n" with 5 gives "[n,5]", and "oc" writes its
        // colour in hex, so 255 gives "[c,$ff]".
        case Cmd("n"): w.AddText(Printf("[n,%d]", n(1))); return true;
        case Cmd("oc"): w.AddText(Printf("[c,$%x]", n(1))); return true;
        case Cmd("orc"): w.AddText(Printf("[rc,$%x]", n(1))); return true;
        case Cmd("tp"): w.AddText(Printf("[p,%d,%d]", n(1), n(2))); return true;
        // These put their arguments, evaluated as strings, into the code unchanged.
        case Cmd("orb"): w.AddText("[rb," + c.StrArg(1) + "," + c.StrArg(2) + "]"); return true;
        case Cmd("opc"): w.AddText("[pc," + c.StrArg(1) + "]"); return true;
        case Cmd("opr"): w.AddText("[pr," + c.StrArg(1) + "]"); return true;
        case Cmd("w"): w.Wait(n(1)); return true;
        case Cmd("cc"): w.Clear(); return true;
        // A click with every layer bit set. HitTest makes the same call, but with the pointer's
        // layer mask.
        case Cmd("mc"): w.Click(0xFFFFFFFFu); return true;
        case Cmd("ac"): w.SetCharacterName(c.StrArg(1)); return true;
        case Cmd("wf"): {
            const std::string given = c.StrArg(1);
            // The voice name is found through the search paths. An empty second field, or the
            // value 1, passes true to PlayVoice. After that, the next frame counts no elapsed
            // time.
            w.PlayVoice(c.FoundFile(given), c.FieldEmpty(2) || n(2) == 1);
            c.SkipTimeOnce();
            return true;
        }
        case Cmd("lg"): w.HandToLog(); return true;
        case Cmd("ts"):
            // When SetArea refuses the area, the reported size is computed in 64 bits. That way
            // n(3) = 2147483647 with n(1) = -1 gives 2147483648 instead of overflowing.
            if (!w.SetArea(n(1), n(2), n(3), n(4)))
                c.ReportError("\\ts: a text area of " + std::to_string(int64_t{n(3)} - n(1)) + " x " +
                              std::to_string(int64_t{n(4)} - n(2)) + " is larger than any picture may be");
            return true;
        // Only the low byte of the argument is tested, so 256 turns vertical layout off.
        case Cmd("ls"): w.SetVertical((n(1) & 0xFF) != 0); return true;
        case Cmd("ns"): w.SetHangOffset(n(1)); return true;
        case Cmd("nsw"): w.SetOpeningQuotes(c.StrArg(1)); return true;
        case Cmd("sk"): w.SetVoiceStart(n(1)); return true;
        case Cmd("sv"): w.SetVoiceSkip(n(1)); return true;
        case Cmd("wv"): w.SetVoiceVolume(n(1)); return true;
        // Only exactly 1 turns the mode on, here and for "ap"; 2 turns it off.
        case Cmd("as"): w.SetScrollMode(n(1) == 1); return true;
        case Cmd("ap"): w.SetAutoModeCount(n(1) == 1); return true;
        case Cmd("agc"): w.SetVoiceLevel(n(1)); return true;
        // Accepted and ignored.
        case Cmd("bg"): return true;
        // "gt" sets ResultInt[0] without clearing the other Result variables, unlike the "?" words
        // below.
        case Cmd("gt"): c.SetResultInt(w.HasLogText() ? 1 : 0); return true;
        case Cmd("?mc"): c.AnswerInts({w.State()}); return true;
        case Cmd("?as"): c.AnswerInts({w.ScrollMode() ? 1 : 0}); return true;
        case Cmd("?ap"): c.AnswerInts({w.AutoModeCount() ? 1 : 0}); return true;
        case Cmd("?ns"): c.AnswerInts({w.HangOffset()}); return true;
        case Cmd("?tp"): c.AnswerInts({w.PenX(), w.PenY()}); return true;
        // A string answer: the Result variables are cleared, then ResultStr[0] is set.
        case Cmd("?nsw"):
            c.ClearResults();
            c.SetResultStr(w.OpeningQuotes());
            return true;
        default: return false;
    }
}

// The factory captures resources by reference and the handler captures objects by reference, so
// both must outlive every payload the manager makes.
void RegisterMessageKinds(TZelObjectManager& objects, IGameFiles* files, TAnimationResources& resources,
                          IAnimationSound* sound, const TMessageServices* services) {
    RegisterPayloadKind<TMessageObjectPayload>(
        objects, kKindMessage,
        [files, &resources, sound, services] {
            return std::make_unique<TMessageObjectPayload>(files, resources, sound, services);
        },
        [&objects](ICommandContext& c, TMessageObjectPayload& p) { return MessageCommand(c, p.window, &objects); });
    // Buttons are message windows that take clicks.
    RegisterButtonKinds(objects, files, resources, sound, services);
}

// hooks is moved into the handler. Either hook may be empty, and then its word is still accepted
// but does nothing.
void RegisterTextLineWords(TObjectCommandRegistry& registry, TTextLineHooks hooks) {
    registry.Register(kKindReplace, [hooks = std::move(hooks)](ICommandContext& c, std::string_view) {
        // A text that begins with "{" is taken raw, any other is evaluated.
        auto textAt = [&c](size_t i) {
            // The test reads the field as written. A field that starts with a brace is stripped by
            // RawText and not evaluated; any other field is evaluated by StrArg.
            return !c.FieldEmpty(i) && c.Field(i)[0] == '{' ? RawText(c.Field(i)) : c.StrArg(i);
        };
        auto text = [&]() { return textAt(1); };
        switch (c.Code()) {
            case Cmd("et"):
                if (hooks.setPrefix) hooks.setPrefix(c, text());
                return true;
            case Cmd("nt"):
                if (hooks.setEmptyLine) hooks.setEmptyLine(c, text());
                return true;
            // The replacement rules.
            default: return ReplacementRuleWord(c, textAt);
        }
    });
}

}  // namespace zel
