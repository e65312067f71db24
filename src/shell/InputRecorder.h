// "zel --record FILE": the player's input written in the format the headless
// runner's --input reads (shell/InputScript.h), so that a play-through made
// once in the window replays headless, frame for frame.
//
// The recorder listens to the live input state (what the window's events and
// the headless replay write there) only while it is told the events are the
// player's: the window's event pump, not the frame, whose script injections
// are the game's own. An event belongs to the frame that runs next (frames
// count from 1, as the runner counts them). Pointer moves within one frame
// come down to the last one before the next button, key or wheel event. The
// answers of dialog questions and the text the player enters in a text dialog
// are recorded as "answer N" and "text UTF8" lines by TRecordingDialogHost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/LiveInput.h"

namespace zel {

class TInputRecorder {
public:
    // Starts listening to live (until destroyed).
    explicit TInputRecorder(TLiveInput& live);
    ~TInputRecorder();
    TInputRecorder(const TInputRecorder&) = delete;
    TInputRecorder& operator=(const TInputRecorder&) = delete;

    // The frame the events from now on belong to (the next frame to run).
    void SetFrame(int32_t frame) { frame_ = frame; }
    int32_t Frame() const { return frame_; }
    // Whether what reaches the live state now is the player's.
    void SetListening(bool on) { listening_ = on; }

    // What the dialogs answered (see TRecordingDialogHost).
    void Answer(int32_t answer);
    void Text(const std::string& utf8);

    // The recording so far: a comment line, then one line an event.
    std::string Script() const;
    // Writes Script() to path (atomically); false with a reason in err.
    bool Save(const std::string& path, std::string* err) const;

private:
    void Changed(TLiveInput::Change what, int32_t a, int32_t b);
    void Line(const std::string& text);

    TLiveInput& live_;
    int32_t frame_ = 1;
    bool listening_ = false;
    std::vector<std::string> lines_;
    bool lastIsMove_ = false;  // the last line is a move, of frame moveFrame_
    int32_t moveFrame_ = 0;
};

// A dialog host that records the player's answers, passing every question
// on to the host that shows it.
class TRecordingDialogHost final : public IDialogHost {
public:
    TRecordingDialogHost(IDialogHost& inner, TInputRecorder& recorder) : inner_(inner), recorder_(recorder) {}
    void Message(const std::string& text, const std::string& button) override;
    int Confirm(const std::string& text, const std::string& yes, const std::string& no) override;
    int ConfirmClose(const std::string& text, const std::string& exitCaption, const std::string& cancelCaption,
                     const std::string& titleCaption) override;
    int TextInput(const TTextInputRequest& request, std::string& text) override;
    int Confirm3(const std::string& text, const std::string& yes, const std::string& no,
                 const std::string& cancel) override;
    int32_t ChooseFromList(const TListRequest& request) override;
    int TextView(const TTextViewRequest& request, std::string& text) override;
    int PickColour(uint32_t& colour) override;
    int ChooseFile(const TFileRequest& request, std::string& file) override;
    int ChooseFont(const TFontRequest& request, std::vector<std::string>& values) override;

private:
    IDialogHost& Inner() {
        inner_.SetTitle(Title());
        inner_.SetFileHome(FileHome());
        return inner_;
    }
    IDialogHost& inner_;
    TInputRecorder& recorder_;
};

}  // namespace zel
