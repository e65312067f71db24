// The headless runner's input script: one event a line, "FRAME KIND ARGS",
// replayed into the same live input state that SDL events fill in a window.
//
//   move X Y        the pointer to game pixel (X, Y)
//   down left|right / up left|right   a mouse button pressed / let go
//   click X Y       move, then the left button pressed in frame F and let
//                   go before frame F + 1 (a click binding, which answers
//                   the release, fires in frame F + 1)
//   key CODE        the virtual key CODE (1..271) pressed in frame F and let
//                   go before frame F + 1
//   keydown CODE / keyup CODE          the key pressed / let go
//   wheel N         N wheel steps (positive away from the player)
//   pad BUTTON      a game-pad button pressed in frame F, let go before F + 1:
//                   a, b, x, y, back, guide, start, leftstick, rightstick,
//                   leftshoulder, rightshoulder, lefttrigger, righttrigger,
//                   up, down, left, right; it plays what the pad settings
//                   assign to it
//   stick X Y       the left stick held at X, Y percent of its travel
//                   (-100 .. 100, positive right and down) from frame F on
//   text UTF8       text an IME commits (the rest of the line)
//   answer N        the answer of the next question a dialog asks: 1 yes,
//                   0 no, -1 cancel (unanswered questions are answered yes)
//   # ...           a comment; blank lines are skipped
// Frames count from 1; the events of frame F are delivered before its tick.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PadInput.h"

namespace zel {

struct TLiveInput;

struct TInputEvent {
    enum Kind : uint8_t { Move, Down, Up, Wheel, Text, Answer, PadDown, PadUp, Stick };
    int32_t frame = 0;
    Kind kind = Move;
    // x, y for Move and Stick (percent); slot for Down and Up; steps for
    // Wheel; the TPadButton for PadDown and PadUp
    int32_t a = 0, b = 0;
    std::string text;
};

// Parses the whole script; on a bad line returns false with an error that
// names the line ("line 3: ..."). Taps become a Down in frame F and an Up
// in frame F + 1. Events come out ordered by frame, in file order within one.
bool ParseInputScript(std::string_view script, std::vector<TInputEvent>& out, std::string& error);

class TInputReplay {
public:
    explicit TInputReplay(std::vector<TInputEvent> events) : events_(std::move(events)) {}
    ~TInputReplay();
    // Delivers every event of frames up to and including `frame` not yet
    // delivered. Committed text goes to onText; pad buttons and the stick
    // go to pad (none: a pad of the replay's own with the default settings).
    void Deliver(int32_t frame, TLiveInput& live);
    TPadInput* pad = nullptr;
    std::function<void(const std::string& utf8)> onText;
    // An answer for the dialog host's next question.
    std::function<void(int32_t answer)> onAnswer;
    int32_t LastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<TInputEvent> events_;
    size_t next_ = 0;
    std::unique_ptr<TPadInput> ownPad_;
};

}  // namespace zel
