// The input recorder fed what the game window's events write: the lines it
// writes are the ones the headless runner reads back as the same events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "base/Sjis.h"
#include "platform/SdlInput.h"
#include "shell/InputRecorder.h"
#include "shell/InputScript.h"

using namespace zel;

namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}

SDL_Event Key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

}  // namespace

TEST(InputRecorder, WritesTheWindowsEventsAsInputLinesThatReadBack) {
    TLiveInput live;
    TInputRecorder recorder(live);
    TSdlInputMapper mapper(live);
    recorder.SetListening(true);
    recorder.SetFrame(3);
    mapper.Apply(Mouse(SDL_MOUSEMOTION, 5, 5));
    mapper.Apply(Mouse(SDL_MOUSEMOTION, 40, 30));  // only the last move of a frame counts
    mapper.Apply(Mouse(SDL_MOUSEBUTTONDOWN, 40, 30, SDL_BUTTON_LEFT));
    recorder.SetFrame(4);
    mapper.Apply(Mouse(SDL_MOUSEBUTTONUP, 41, 30, SDL_BUTTON_LEFT));
    mapper.Apply(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    mapper.Apply(Key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    mapper.Apply(wheel);
    // What reaches the live state while the frame runs (the script's own
    // injections) is not the player's.
    recorder.SetListening(false);
    live.KeyDown(65);
    recorder.SetListening(true);
    mapper.Apply(Mouse(SDL_MOUSEBUTTONDOWN, 41, 30, SDL_BUTTON_RIGHT));

    const std::string script = recorder.Script();
    const std::string body = script.substr(script.find('\n') + 1);
    EXPECT_EQ(body,
              "3 move 40 30\n3 down left\n4 move 41 30\n4 up left\n4 keydown 13\n4 keyup 13\n4 wheel -2\n"
              "4 move 41 30\n4 down right\n");
    std::vector<TInputEvent> events;
    std::string err;
    ASSERT_TRUE(ParseInputScript(script, events, err)) << err;
    EXPECT_EQ(events.size(), 9u);
}

TEST(InputRecorder, DialogAnswersAndAcceptedTextsAreRecorded) {
    TLiveInput live;
    TInputRecorder recorder(live);
    TScriptedDialogHost inner;
    TRecordingDialogHost host(inner, recorder);
    recorder.SetFrame(7);
    inner.QueueAnswer(0);
    EXPECT_EQ(host.Confirm(Sj("続けますか"), "y", "n"), 0);
    EXPECT_EQ(host.Confirm("", "y", "n"), 1);  // no question asked: nothing to answer
    inner.QueueAnswer(-1);
    EXPECT_EQ(host.ConfirmClose("quit?", "q", "c", "t"), -1);
    inner.QueueText("名前");
    std::string text;
    EXPECT_EQ(host.TextInput(TTextInputRequest{}, text), 1);
    EXPECT_EQ(host.TextInput(TTextInputRequest{}, text), 0);  // cancelled: nothing typed
    const std::string script = recorder.Script();
    EXPECT_EQ(script.substr(script.find('\n') + 1), "7 answer 0\n7 answer -1\n7 text 名前\n");
}
