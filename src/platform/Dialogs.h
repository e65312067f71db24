// Modal message and confirmation dialogs. Texts are Shift-JIS. An empty text
// is a silent default: Message shows nothing, Confirm answers yes and
// ConfirmClose answers "quit" without showing anything.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// A single-line text input: the player text dialog and the plain one.
struct TTextInputRequest {
    std::string caption;     // window caption
    std::string group;       // the frame's caption around the field
    std::string prompt;      // the label above the field
    std::string note;        // the label under the field (a length limit), may be empty
    std::string ok, cancel;  // no cancel caption: the dialog has one button
    // Checks an answer given with OK (as typed, UTF-8): empty when accepted,
    // with its Shift-JIS form in sjis; otherwise the message shown while the
    // dialog stays open. None: any text that Shift-JIS can hold is accepted.
    std::function<std::string(std::string_view utf8, std::string& sjis)> check;
};

// A list to choose one line from (the quick-load list).
struct TListRequest {
    std::string caption;             // window caption
    std::vector<std::string> lines;  // Shift-JIS, one a row
    std::vector<bool> enabled;       // the rows that may be chosen; a row without an entry may
    std::string ok, cancel;          // button captions; empty: "OK", "Cancel"
    bool Enabled(size_t i) const { return i < lines.size() && (i >= enabled.size() || enabled[i]); }
};

// A multi-line text to read, copy or edit (the text viewer).
struct TTextViewRequest {
    std::string caption;           // window caption
    std::string group;             // the frame's caption around the text
    std::string copy, ok, cancel;  // button captions; an empty one hides its button
    bool editable = false;
    int32_t width = 0, height = 0;  // the least client size; 0: the viewer's own
};

// The platform's file dialogs ("o" and "s" of the standard dialog object).
struct TFileRequest {
    bool save = false;
    std::string caption;    // empty: the dialog's own
    std::string file;       // the starting file name
    std::string folder;     // the starting folder
    std::string extension;  // the default extension
    std::string filter;     // "description|pattern|..." as scripts write it
};

// The font settings dialog: its caption, two button captions and the
// initial values, as a script gives them.
struct TFontRequest {
    std::vector<std::string> arguments;
};

// Puts a text (Shift-JIS) on the system clipboard as UTF-8; false when the
// platform has no clipboard now.
bool PutTextOnClipboard(const std::string& sjis);

// The answer check of a request: its own, or the Shift-JIS conversion that
// refuses a character Shift-JIS cannot hold with a message.
std::string CheckTextAnswer(const TTextInputRequest& request, std::string_view utf8, std::string& sjis);

class IDialogHost {
public:
    virtual ~IDialogHost() = default;
    virtual void Message(const std::string& text, const std::string& button) = 0;
    // 1 yes, 0 no.
    virtual int Confirm(const std::string& text, const std::string& yes, const std::string& no) = 0;
    // 1 quit, 0 back to title, -1 cancel.
    virtual int ConfirmClose(const std::string& text, const std::string& exitCaption, const std::string& cancelCaption,
                             const std::string& titleCaption) = 0;
    // 1 accepted, 0 cancelled; text (Shift-JIS) holds the starting text and
    // then the edited text, accepted or not. The default has no field to
    // show and cancels.
    virtual int TextInput(const TTextInputRequest& /*request*/, std::string& /*text*/) { return 0; }
    // 1 yes, 0 no or window closed, -1 cancel; an empty text answers 1 at
    // once. The default asks the two-button question.
    virtual int Confirm3(const std::string& text, const std::string& yes, const std::string& no,
                         const std::string& /*cancel*/) {
        return Confirm(text, yes, no);
    }
    // The index of the chosen row, or -1 (cancelled, or no row may be
    // chosen). The default has no list to show.
    virtual int32_t ChooseFromList(const TListRequest& /*request*/) { return -1; }
    // Shows the text; 1 when closed with OK, else 0. text (Shift-JIS) holds
    // the text and, for an editable viewer, the edited text afterwards
    // (changed only when accepted). The copy button puts the whole text on
    // the clipboard. The default shows nothing.
    virtual int TextView(const TTextViewRequest& /*request*/, std::string& /*text*/) { return 0; }
    // A colour picker starting at colour (0xRRGGBB): 1 accepted with colour
    // set to the choice, else 0. The default has no picker and cancels.
    virtual int PickColour(uint32_t& /*colour*/) { return 0; }
    // The platform's open (save false) or save file dialog: 1 accepted with
    // file (Shift-JIS) set to the choice, else 0. The default cancels.
    virtual int ChooseFile(const TFileRequest& /*request*/, std::string& /*file*/) { return 0; }
    // The font settings dialog: 1 accepted (values holds the choice), else 0.
    // The default cancels.
    virtual int ChooseFont(const TFontRequest& /*request*/, std::vector<std::string>& /*values*/) { return 0; }
    // The application title shown as every dialog's caption.
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }
    // The game's writable folder (a host path): where a file dialog starts
    // when the script names no folder or a relative one.
    void SetFileHome(const std::string& folder) { fileHome_ = folder; }
    const std::string& FileHome() const { return fileHome_; }

private:
    std::string title_ = "Untitle";
    std::string fileHome_ = ".";
};

// SDL message boxes; usable before any window exists.
class TSdlDialogHost final : public IDialogHost {
public:
    void Message(const std::string& text, const std::string& button) override;
    int Confirm(const std::string& text, const std::string& yes, const std::string& no) override;
    int ConfirmClose(const std::string& text, const std::string& exitCaption, const std::string& cancelCaption,
                     const std::string& titleCaption) override;
    int Confirm3(const std::string& text, const std::string& yes, const std::string& no,
                 const std::string& cancel) override;
    // One button a row that may be chosen, and a cancel button.
    int32_t ChooseFromList(const TListRequest& request) override;
};

// Answers from a queue, for tests and headless runs; records every dialog it
// was asked to show. Messages are also echoed to standard error (as UTF-8)
// when echo is on, so a headless run shows what a player would have seen.
class TScriptedDialogHost final : public IDialogHost {
public:
    struct Shown {
        // "message", "confirm", "confirm3", "close", "text", "list", "view",
        // "clipboard", "colour", "file", "font"
        std::string kind;
        std::string text;  // a list: its caption, rows and button captions, one a line
    };
    explicit TScriptedDialogHost(bool echo = false) : echo_(echo) {}
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    // A text a text-input dialog is answered with (UTF-8, as typed): each
    // dialog takes queued texts until one is accepted; none left: cancelled.
    void QueueText(const std::string& utf8) { texts_.push_back(utf8); }
    // Answer used when the queue is empty: Confirm yes (1), ConfirmClose quit
    // (1). The colour, file and font pickers take queued texts like a text
    // input ("$RRGGBB" or "R,G,B"; a file name, relative to the folder the
    // dialog starts in; "face,size,bold,italic"), a refused one shown as a
    // message; with no text queued a queued answer 1 accepts what the
    // picker starts with, any other (or none) cancels. A list takes a queued answer as the row index (-1: cancel), and
    // with none queued its first row that may be chosen; a text viewer
    // answers OK, or cancel for a queued 0.
    void SetDefaultAnswer(int answer) { default_ = answer; }
    const std::vector<Shown>& History() const { return shown_; }
    // Called as each dialog is shown (the run resets its input after one).
    std::function<void()> onShown;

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
    void Record(Shown shown);
    int Next();
    // With no text queued: 1 when a queued answer 1 accepts the start.
    bool AcceptStart();
    bool echo_;
    int default_ = 1;
    std::deque<int> answers_;
    std::deque<std::string> texts_;
    std::vector<Shown> shown_;
};

}  // namespace zel
