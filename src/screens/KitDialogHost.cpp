/*
 * Answers the engine's dialog calls with kit dialogs drawn over a frozen copy of the game screen.
 * Each call builds a TDialogContent or a picker, or hands the call to fallback_ while the surface
 * is not Ready, and turns the dialog's Result into its own return value. Run captures the screen
 * once and then redraws the shaded backdrop with the dialog on every pass. It feeds each event to
 * Handle and shows each refusal as a nested message dialog. RunOuter adds the surface's Finished,
 * so nested dialogs such as refusals and overwrite questions never end the outer exchange early.
 */
#include "screens/KitDialogHost.h"

#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "platform/SystemFonts.h"
#include "screens/EngineDialogs.h"
#include "screens/KitDialog.h"
#include "screens/KitPickers.h"

namespace zel {

// The backdrop is copied first and only the copy is shaded, so every frame starts from the
// unshaded screen.
void ComposeDialogFrame(const TARGB8888& backdrop, const IKitModal& dialog, TARGB8888& frame) {
    frame.AssignImage(backdrop);
    frame.FillRectEx(0, 0, frame.Width(), frame.Height(), kitcolour::Shade, 2, 0, 1024);
    dialog.Draw(frame);
}

int32_t TKitDialogHost::Run(IKitModal& dialog) {
    TARGB8888 backdrop, frame;
    surface_.Capture(backdrop);
    // The dialog is laid out for the size of the captured screen.
    dialog.Layout(backdrop.Width(), backdrop.Height());
    std::vector<TKitEvent> events;
    bool textOn = false;
    for (;;) {
        // Text input is switched only when the dialog's wish changes, with the field or viewer
        // rect where the IME shows candidates.
        if (dialog.WantsText() != textOn) {
            textOn = dialog.WantsText();
            surface_.SetTextInput(textOn, dialog.TextRect());
        }
        ComposeDialogFrame(backdrop, dialog, frame);
        surface_.Show(frame);
        events.clear();
        // When no input can come any more, a Close event makes the dialog answer with its close
        // answer.
        if (!surface_.Wait(events)) events.emplace_back(TKitEvent::Close);
        for (const TKitEvent& e : events) {
            const IKitModal::Step step = dialog.Handle(e);
            if (step == IKitModal::Step::Done) {
                // Text input is turned off and the unshaded screen shown again before the answer
                // returns.
                if (textOn) surface_.SetTextInput(false, {});
                surface_.Show(backdrop);
                return dialog.Result();
            }
            if (step == IKitModal::Step::Refused) {
                // The refusal runs as its own dialog over the same surface. textOn is cleared, so
                // the next pass switches text input back on for this dialog.
                TKitDialog refusal(MakeMessageDialog("", dialog.Refusal(), "", Title()), painter_);
                if (textOn) surface_.SetTextInput(false, {});
                textOn = false;
                Run(refusal);
                break;  // the rest of the batch belonged to the message
            }
        }
    }
}

int32_t TKitDialogHost::RunOuter(IKitModal& dialog) {
    const int32_t r = Run(dialog);
    surface_.Finished();
    return r;
}

void TKitDialogHost::Message(const std::string& text, const std::string& button) {
    // An empty text shows nothing at all.
    if (text.empty()) return;
    TDialogContent c = MakeMessageDialog("", text, button, Title());
    if (!surface_.Ready()) {
        // The plain boxes show the same texts: placeholders filled, default captions.
        fallback_.SetTitle(c.caption);
        // The message dialog has one button, whose caption already has "OK" filled in for an empty
        // one.
        fallback_.Message(c.text, c.buttons[0].caption);
        return;
    }
    TKitDialog d(std::move(c), painter_);
    RunOuter(d);
}

int TKitDialogHost::Confirm(const std::string& text, const std::string& yes, const std::string& no) {
    // An empty question answers yes without showing anything.
    if (text.empty()) return 1;
    TDialogContent c = MakeConfirmDialog("", text, yes, no, Title());
    if (!surface_.Ready()) {
        fallback_.SetTitle(c.caption);
        return fallback_.Confirm(c.text, c.buttons[0].caption, c.buttons[1].caption);
    }
    TKitDialog d(std::move(c), painter_);
    // Any answer other than yes, closing included, is reported as 0.
    return RunOuter(d) == 1 ? 1 : 0;
}

int TKitDialogHost::ConfirmClose(const std::string& text, const std::string& exitCaption,
                                 const std::string& cancelCaption, const std::string& titleCaption) {
    if (text.empty()) return 1;
    TDialogContent c = MakeExitDialog("", text, exitCaption, cancelCaption, titleCaption, Title());
    if (!surface_.Ready()) {
        fallback_.SetTitle(c.caption);
        // The fallback takes the captions in its own order: button 0, then button 2, then button
        // 1.
        return fallback_.ConfirmClose(c.text, c.buttons[0].caption, c.buttons[2].caption, c.buttons[1].caption);
    }
    TKitDialog d(std::move(c), painter_);
    return RunOuter(d);
}

int TKitDialogHost::TextInput(const TTextInputRequest& request, std::string& text) {
    if (!surface_.Ready()) return fallback_.TextInput(request, text);
    TDialogContent content;
    content.caption = request.caption.empty() ? Title() : request.caption;
    // Without a prompt, the group text is the body.
    content.text = request.prompt.empty() ? request.group : request.prompt;
    content.note = request.note;
    content.hasField = true;
    content.fieldText = text;
    content.buttons.push_back(MakeButton(request.ok.empty() ? std::string("OK") : request.ok, 1));
    if (!request.cancel.empty()) content.buttons.push_back(MakeButton(request.cancel, 0));
    // Enter in the field presses button 0, the OK button.
    content.enterButton = 0;
    content.closeResult = 0;
    TKitDialog d(std::move(content), painter_);
    // The check holds request by reference; that is sound because d does not outlive this call.
    d.check = [&request](std::string_view utf8, std::string& sjis) { return CheckTextAnswer(request, utf8, sjis); };
    const int32_t r = RunOuter(d);
    // text receives FieldText even when cancelled: a cancel press stores the edited text if it
    // converts, while Esc or closing keeps the text given in.
    text = d.FieldText();
    return r == 1 ? 1 : 0;
}

int TKitDialogHost::Confirm3(const std::string& text, const std::string& yes, const std::string& no,
                             const std::string& cancel) {
    if (text.empty()) return 1;
    TDialogContent c = MakeConfirm3Dialog("", text, yes, no, cancel, Title());
    if (!surface_.Ready()) {
        fallback_.SetTitle(c.caption);
        return fallback_.Confirm3(c.text, c.buttons[0].caption, c.buttons[1].caption, c.buttons[2].caption);
    }
    TKitDialog d(std::move(c), painter_);
    return RunOuter(d);
}

int32_t TKitDialogHost::ChooseFromList(const TListRequest& request) {
    if (!surface_.Ready()) {
        fallback_.SetTitle(Title());
        return fallback_.ChooseFromList(request);
    }
    TDialogContent content;
    content.caption = ApplyCaption(request.caption, Title());
    content.rows = request.lines;
    for (size_t i = 0; i < request.lines.size(); ++i) {
        content.rowEnabled.push_back(request.Enabled(i));
        // The first enabled row is preselected; with none, OK is ignored until a row is chosen.
        if (content.selectedRow < 0 && request.Enabled(i)) content.selectedRow = static_cast<int32_t>(i);
    }
    content.buttons.push_back(MakeButton(request.ok.empty() ? std::string("OK") : request.ok, 1));
    content.buttons.push_back(MakeButton(request.cancel.empty() ? std::string("Cancel") : request.cancel, 0));
    content.closeResult = 0;
    TKitDialog d(std::move(content), painter_);
    // OK gives the selected row; cancel or closing gives -1.
    return RunOuter(d) == 1 ? d.SelectedRow() : -1;
}

int TKitDialogHost::TextView(const TTextViewRequest& request, std::string& text) {
    if (!surface_.Ready()) return fallback_.TextView(request, text);
    TDialogContent content;
    content.caption = ApplyCaption(request.caption, Title());
    content.hasView = true;
    content.viewText = text;
    content.viewEditable = request.editable;
    content.viewWidth = request.width;
    content.viewHeight = request.height;
    // Only captions that are set get buttons; with none at all, only Esc or closing ends the
    // viewer, answering 0.
    if (!request.copy.empty()) content.buttons.push_back(MakeButton(request.copy, kCopyResult));
    if (!request.ok.empty()) content.buttons.push_back(MakeButton(request.ok, 1));
    if (!request.cancel.empty()) content.buttons.push_back(MakeButton(request.cancel, 0));
    content.closeResult = 0;
    TKitDialog d(std::move(content), painter_);
    d.copy = [](const std::string& sjis) { PutTextOnClipboard(sjis); };
    const int ok = RunOuter(d) == 1 ? 1 : 0;
    // The edited text is written back only when OK closes an editable viewer.
    if (ok && request.editable) text = d.ViewText();
    return ok;
}

int TKitDialogHost::PickColour(uint32_t& colour) {
    if (!surface_.Ready()) return fallback_.PickColour(colour);
    TKitColourPicker d(colour, ApplyCaption(Sj("色の設定"), Title()), painter_);
    if (RunOuter(d) != 1) return 0;
    colour = d.Colour();
    return 1;
}

int TKitDialogHost::ChooseFile(const TFileRequest& request, std::string& file) {
    if (!surface_.Ready()) {
        fallback_.SetFileHome(FileHome());
        return fallback_.ChooseFile(request, file);
    }
    TKitFileDialog d(request, FileHome(), Title(), painter_);
    // A file that exists is replaced only when the player says so; "no"
    // goes back to the dialog.
    for (;;) {
        // Run rather than RunOuter, so Finished comes once after the file dialog and any overwrite
        // question are both over.
        if (Run(d) != 1) break;
        const std::string question = OverwriteQuestion(request, d.Target());
        if (!question.empty()) {
            TKitDialog ask(MakeConfirmDialog("", question, OverwriteYes(), OverwriteNo(), Title()), painter_);
            // Answering no runs the same file dialog again, keeping its state.
            if (Run(ask) != 1) continue;
        }
        surface_.Finished();
        file = d.Answer();
        return 1;
    }
    surface_.Finished();
    return 0;
}

int TKitDialogHost::ChooseFont(const TFontRequest& request, std::vector<std::string>& values) {
    if (!surface_.Ready()) return fallback_.ChooseFont(request, values);
    std::vector<std::string> families = families_;
    // With no families set, the list is filled from the system's Japanese font families.
    if (families.empty())
        for (const TFontFamily& f : JapaneseFontFamilies()) families.push_back(f.name);
    TKitFontDialog d(request, std::move(families), Title(), painter_);
    if (RunOuter(d) != 1) return 0;
    values = FontValues(d.Choice());
    return 1;
}

}  // namespace zel
