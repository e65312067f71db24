/*
 * Turns live input changes and dialog answers into lines of the input-script format. The
 * constructor hooks TLiveInput::onChange and the destructor clears it, so the live state stops
 * calling into a destroyed recorder. Changed drops everything while listening_ is false, and every
 * line starts with the current frame_. TRecordingDialogHost forwards each dialog to the inner host
 * and feeds its result to Answer or Text.
 */
#include "shell/InputRecorder.h"

#include <cstdio>

#include "base/AtomicFile.h"
#include "base/Sjis.h"

namespace zel {

TInputRecorder::TInputRecorder(TLiveInput& live) : live_(live) {
    // The callback captures this, which is why copying is deleted and the destructor unhooks it.
    live_.onChange = [this](TLiveInput::Change what, int32_t a, int32_t b) { Changed(what, a, b); };
}

TInputRecorder::~TInputRecorder() { live_.onChange = nullptr; }

void TInputRecorder::Line(const std::string& text) {
    // Any non-move line ends a run of moves, so the next move starts a new line.
    lines_.push_back(std::to_string(frame_) + " " + text);
    lastIsMove_ = false;
}

void TInputRecorder::Changed(TLiveInput::Change what, int32_t a, int32_t b) {
    if (!listening_) return;
    switch (what) {
        case TLiveInput::Change::Move: {
            // Moves of one frame collapse into one line. Moves to (10, 10) then (20, 30) in frame
            // 5 leave only "5 move 20 30". A move after a button line, or in another frame, adds a
            // line.
            const std::string line = std::to_string(frame_) + " move " + std::to_string(a) + " " + std::to_string(b);
            // Only where the pointer was at the next event of the frame matters.
            if (lastIsMove_ && moveFrame_ == frame_) lines_.back() = line;
            else lines_.push_back(line);
            lastIsMove_ = true;
            moveFrame_ = frame_;
            return;
        }
        case TLiveInput::Change::Down:
        case TLiveInput::Change::Up: {
            // Slots 1 and 2 are named as mouse buttons: Down with a 1 gives "down left", while a
            // 13 gives "keydown 13".
            const bool down = what == TLiveInput::Change::Down;
            // The mouse buttons by name, every other slot by its code.
            if (a == 1 || a == 2) Line(std::string(down ? "down " : "up ") + (a == 1 ? "left" : "right"));
            else Line(std::string(down ? "keydown " : "keyup ") + std::to_string(a));
            return;
        }
        // Only a, the step count, is recorded; b is not used for wheels.
        case TLiveInput::Change::Wheel: Line("wheel " + std::to_string(a)); return;
    }
}

void TInputRecorder::Answer(int32_t answer) {
    // The input script carries the answers of questions: yes, no and cancel.
    if (answer < -1 || answer > 1) return;
    Line("answer " + std::to_string(answer));
}

void TInputRecorder::Text(const std::string& utf8) {
    // One line a text: a line break would end it.
    std::string line;
    // CR and LF become spaces, so "a\nb" is recorded as "a b".
    for (char c : utf8) line += (c == '\r' || c == '\n') ? ' ' : c;
    // An all-blank text is not recorded, since the parser rejects an empty text line.
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    Line("text " + line);
}

std::string TInputRecorder::Script() const {
    // The header starts with '#', so ParseInputScript skips it as a comment.
    std::string out = "# zel --record: the player's input, FRAME KIND ARGS (replay with zel --headless --input)\n";
    for (const std::string& l : lines_) out += l + "\n";
    return out;
}

bool TInputRecorder::Save(const std::string& path, std::string* err) const {
    return AtomicWriteFile(path, Script(), err);
}

void TRecordingDialogHost::Message(const std::string& text, const std::string& button) {
    Inner().Message(text, button);
}

int TRecordingDialogHost::Confirm(const std::string& text, const std::string& yes, const std::string& no) {
    const int r = Inner().Confirm(text, yes, no);
    // A question with empty text records no answer.
    if (!text.empty()) recorder_.Answer(r);
    return r;
}

int TRecordingDialogHost::ConfirmClose(const std::string& text, const std::string& exitCaption,
                                       const std::string& cancelCaption, const std::string& titleCaption) {
    const int r = Inner().ConfirmClose(text, exitCaption, cancelCaption, titleCaption);
    if (!text.empty()) recorder_.Answer(r);
    return r;
}

int TRecordingDialogHost::TextInput(const TTextInputRequest& request, std::string& text) {
    const int r = Inner().TextInput(request, text);
    // Only a confirmed entry (1) is recorded. It is turned into UTF-8 because script lines are
    // UTF-8 and the parser converts them back.
    if (r == 1) recorder_.Text(SjisToUtf8(text));
    return r;
}

int TRecordingDialogHost::Confirm3(const std::string& text, const std::string& yes, const std::string& no,
                                   const std::string& cancel) {
    const int r = Inner().Confirm3(text, yes, no, cancel);
    if (!text.empty()) recorder_.Answer(r);
    return r;
}

// List choices and text views are passed on without being recorded.
int32_t TRecordingDialogHost::ChooseFromList(const TListRequest& request) { return Inner().ChooseFromList(request); }

int TRecordingDialogHost::TextView(const TTextViewRequest& request, std::string& text) {
    return Inner().TextView(request, text);
}

// The pickers' choices are recorded as the texts a replay answers them with.
int TRecordingDialogHost::PickColour(uint32_t& colour) {
    const int r = Inner().PickColour(colour);
    char text[16];
    // The low 24 bits are written as "$" plus six lowercase hex digits: 0x00FF8000 becomes
    // "$ff8000". A cancelled picker records "answer 0" instead.
    std::snprintf(text, sizeof text, "$%.6x", colour & 0xFFFFFFu);
    if (r == 1) recorder_.Text(text);
    else recorder_.Answer(0);
    return r;
}

int TRecordingDialogHost::ChooseFile(const TFileRequest& request, std::string& file) {
    const int r = Inner().ChooseFile(request, file);
    std::string path = SjisToUtf8(file);
    // Backslashes become slashes: "dir\a.txt" is recorded as "dir/a.txt".
    for (char& c : path)
        if (c == '\\') c = '/';
    if (r == 1) recorder_.Text(path);
    else recorder_.Answer(0);
    return r;
}

int TRecordingDialogHost::ChooseFont(const TFontRequest& request, std::vector<std::string>& values) {
    const int r = Inner().ChooseFont(request, values);
    std::string line;
    // The values are joined with commas: {"A", "12"} becomes "A,12".
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + SjisToUtf8(values[i]);
    if (r == 1) recorder_.Text(line);
    else recorder_.Answer(0);
    return r;
}

}  // namespace zel
