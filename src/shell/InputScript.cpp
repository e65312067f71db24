/*
 * Parses input-script text into TInputEvent records and replays them. ParseInputScript checks each
 * line's frame, kind and arguments, expands taps into press and release pairs, and stable-sorts
 * everything by frame. TInputReplay walks that sorted list with a cursor that only moves forward.
 * It hands each due event to TLiveInput, to a pad, or to the text and answer callbacks.
 */
#include "shell/InputScript.h"

#include <algorithm>
#include <charconv>

#include "base/Sjis.h"
#include "base/SjisText.h"
#include "platform/LiveInput.h"
#include "platform/PadInput.h"
#include "shell/uInputDevice.h"

namespace zel {

namespace {

// Splits on spaces and tabs only, and runs of them yield no empty words: " 3\tmove  4 5" gives
// {"3", "move", "4", "5"}.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) w.push_back(line.substr(start, i - start));
    }
    return w;
}

bool Int(std::string_view s, int32_t& out) {
    const char* end = s.data() + s.size();
    // A single leading '+' is skipped because from_chars does not accept it. The whole string must
    // be consumed, so "12x" fails, and so does an out-of-range value.
    auto [p, ec] = std::from_chars(s.data() + (!s.empty() && s[0] == '+'), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

bool ParseInputScript(std::string_view script, std::vector<TInputEvent>& out, std::string& error) {
    std::vector<TInputEvent> events;
    size_t lineNo = 0;
    for (std::string_view line : SplitLines(script)) {
        ++lineNo;
        const std::vector<std::string_view> w = Words(line);
        // Words never yields an empty word, so w[0][0] exists; a first word starting with '#'
        // makes the line a comment.
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why + " (\"" + std::string(line) + "\")";
            return false;
        };
        int32_t frame = 0;
        if (!Int(w[0], frame) || frame < 1) return fail("the frame must be a number from 1");
        if (w.size() < 2) return fail("an event kind must follow the frame");
        const std::string_view kind = w[1];
        const size_t args = w.size() - 2;
        // The count must be exact, so extra words also fail.
        auto need = [&](size_t n) { return args == n; };
        auto push = [&](TInputEvent::Kind k, int32_t a, int32_t b, int32_t at) {
            TInputEvent e;
            e.frame = at;
            e.kind = k;
            e.a = a;
            e.b = b;
            events.push_back(std::move(e));
        };
        auto slot = [&](std::string_view s, int32_t& v) { return Int(s, v) && v >= 1 && v < TLiveInput::kSlots; };
        int32_t x = 0, y = 0, code = 0;
        if (kind == "move" || kind == "click") {
            // need(2) is checked first, so w[2] and w[3] are only read when they exist.
            if (!need(2) || !Int(w[2], x) || !Int(w[3], y)) return fail(std::string(kind) + " wants X Y");
            push(TInputEvent::Move, x, y, frame);
            // "7 click 3 4" gives Move(3, 4) at 7, Down(1) at 7 and Up(1) at 8.
            if (kind == "click") {
                push(TInputEvent::Down, 1, 0, frame);
                push(TInputEvent::Up, 1, 0, frame + 1);
            }
        } else if (kind == "down" || kind == "up") {
            if (!need(1) || (w[2] != "left" && w[2] != "right"))
                return fail(std::string(kind) + " wants left or right");
            push(kind == "down" ? TInputEvent::Down : TInputEvent::Up, w[2] == "left" ? 1 : 2, 0, frame);
        } else if (kind == "key" || kind == "keydown" || kind == "keyup") {
            if (!need(1) || !slot(w[2], code)) return fail(std::string(kind) + " wants a virtual-key code 1..271");
            // "4 key 13" gives Down at 4 and Up at 5, keydown gives only the Down, and keyup gives
            // only the Up at its own frame.
            if (kind != "keyup") push(TInputEvent::Down, code, 0, frame);
            if (kind != "keydown") push(TInputEvent::Up, code, 0, kind == "key" ? frame + 1 : frame);
        } else if (kind == "wheel") {
            // A wheel of 0 steps is rejected.
            if (!need(1) || !Int(w[2], x) || x == 0) return fail("wheel wants a step count other than 0");
            push(TInputEvent::Wheel, x, 0, frame);
        } else if (kind == "pad") {
            const std::optional<TPadButton> b = need(1) ? PadButtonOfName(w[2]) : std::nullopt;
            // A missing argument, an unknown name and the None button all fail.
            if (!b || *b == TPadButton::None)
                return fail(
                    "pad wants a, b, x, y, back, guide, start, leftstick, rightstick, leftshoulder, "
                    "rightshoulder, lefttrigger, righttrigger, up, down, left or right");
            push(TInputEvent::PadDown, static_cast<int32_t>(*b), 0, frame);
            push(TInputEvent::PadUp, static_cast<int32_t>(*b), 0, frame + 1);
        } else if (kind == "stick") {
            // Each axis must be a percentage from -100 to 100.
            if (!need(2) || !Int(w[2], x) || !Int(w[3], y) || x < -100 || x > 100 || y < -100 || y > 100)
                return fail("stick wants X Y, each -100 .. 100");
            push(TInputEvent::Stick, x, y, frame);
        } else if (kind == "answer") {
            if (!need(1) || !Int(w[2], x) || x < -1 || x > 1) return fail("answer wants 1, 0 or -1");
            push(TInputEvent::Answer, x, 0, frame);
        } else if (kind == "text") {
            // The text is taken from the raw line after the kind word, so its inner spaces
            // survive. "12 text  hello  world" yields "hello  world" once the leading blanks are
            // trimmed.
            const size_t at = line.find(kind, line.find(w[0]) + w[0].size()) + kind.size();
            std::string_view text = line.substr(at);
            while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
            if (text.empty()) return fail("text wants the committed text");
            std::string sjis;
            // The conversion only checks that Shift-JIS can hold the text; the event keeps the
            // UTF-8.
            if (!Utf8ToSjis(text, sjis)) return fail("the text is not UTF-8 that Shift-JIS can hold");
            TInputEvent e;
            e.frame = frame;
            e.kind = TInputEvent::Text;
            e.text = std::string(text);
            events.push_back(std::move(e));
        } else {
            return fail("unknown event \"" + std::string(kind) + "\"");
        }
    }
    // The sort is stable, so file order holds within a frame. After "5 click 1 1" and "6 key 13",
    // frame 6 delivers Up(1) before Down(13).
    std::stable_sort(events.begin(), events.end(),
                     [](const TInputEvent& a, const TInputEvent& b) { return a.frame < b.frame; });
    // out is only written on success; a failed parse leaves it as it was.
    out = std::move(events);
    return true;
}

TInputReplay::~TInputReplay() = default;

void TInputReplay::Deliver(int32_t frame, TLiveInput& live) {
    // An assigned pad is used; otherwise one is made on the first pad or stick event, bound to the
    // live state passed to that call.
    auto padOf = [&]() -> TPadInput& {
        if (pad) return *pad;
        if (!ownPad_) ownPad_ = std::make_unique<TPadInput>(live);
        return *ownPad_;
    };
    // Each event due by frame that has not yet been sent is delivered. Calling with 3 and then 10
    // delivers frames 4 to 10 in one go, and a lower frame delivers nothing.
    for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
        const TInputEvent& e = events_[next_];
        switch (e.kind) {
            case TInputEvent::Move: live.MoveTo(e.a, e.b); break;
            case TInputEvent::Down: live.KeyDown(e.a); break;
            case TInputEvent::Up: live.KeyUp(e.a); break;
            case TInputEvent::Wheel: live.Wheel(e.a); break;
            case TInputEvent::Text:
                // Text or an answer with no callback set is dropped.
                if (onText) onText(e.text);
                break;
            case TInputEvent::Answer:
                if (onAnswer) onAnswer(e.a);
                break;
            case TInputEvent::PadDown:
            case TInputEvent::PadUp:
                padOf().Button(static_cast<TPadButton>(e.a), e.kind == TInputEvent::PadDown);
                break;
            case TInputEvent::Stick:
                // Percent is scaled to the axis range, truncating: 100 gives 32767 and -50 gives
                // -16383.
                padOf().Move(TPadInput::Axis::LeftX, e.a * 32767 / 100);
                padOf().Move(TPadInput::Axis::LeftY, e.b * 32767 / 100);
                break;
        }
    }
}

}  // namespace zel
