/*
 * Builds TDialogContent for the engine's message, two-way, three-way and exit dialogs, and runs
 * the plain text input through the host. Each builder applies the caption and body placeholders
 * and fills in English defaults for empty button captions. Buttons answer 1 for yes, 0 for no and
 * -1 for cancel. Esc or closing the window answers 0, except in the exit dialog.
 */
#include "screens/EngineDialogs.h"

#include "platform/Dialogs.h"

namespace zel {

TDialogContent MakeMessageDialog(std::string_view caption, std::string_view text, std::string_view button,
                                 std::string_view appTitle) {
    TDialogContent d;
    d.caption = ApplyCaption(caption, appTitle);
    // Line-break placeholders in the body become CRLF.
    d.text = ApplyBody(text, "\r\n");
    d.buttons.push_back(MakeButton(button.empty() ? "OK" : std::string(button), 0));
    d.closeResult = 0;
    return d;
}

TDialogContent MakeConfirmDialog(std::string_view caption, std::string_view text, std::string_view yes,
                                 std::string_view no, std::string_view appTitle) {
    TDialogContent d;
    d.caption = ApplyCaption(caption, appTitle);
    d.text = ApplyBody(text, "\r\n");
    d.buttons.push_back(MakeButton(yes.empty() ? "Yes" : std::string(yes), 1));
    d.buttons.push_back(MakeButton(no.empty() ? "No" : std::string(no), 0));
    d.closeResult = 0;
    return d;
}

TDialogContent MakeConfirm3Dialog(std::string_view caption, std::string_view text, std::string_view yes,
                                  std::string_view no, std::string_view cancel, std::string_view appTitle) {
    TDialogContent d;
    d.caption = ApplyCaption(caption, appTitle);
    d.text = ApplyBody(text, "\r\n");
    d.buttons.push_back(MakeButton(yes.empty() ? "Yes" : std::string(yes), 1));
    d.buttons.push_back(MakeButton(no.empty() ? "No" : std::string(no), 0));
    d.buttons.push_back(MakeButton(cancel.empty() ? "Cancel" : std::string(cancel), -1));
    d.closeResult = 0;
    return d;
}

TDialogContent MakeExitDialog(std::string_view caption, std::string_view text, std::string_view exitCaption,
                              std::string_view cancelCaption, std::string_view titleCaption,
                              std::string_view appTitle) {
    TDialogContent d;
    d.caption = ApplyCaption(caption, appTitle);
    d.text = ApplyBody(text, "\n\r");
    // The buttons run exit, title, cancel, answering 1, 0 and -1.
    d.buttons.push_back(MakeButton(exitCaption.empty() ? "Yes" : std::string(exitCaption), 1));
    d.buttons.push_back(MakeButton(titleCaption.empty() ? "No" : std::string(titleCaption), 0));
    d.buttons.push_back(MakeButton(cancelCaption.empty() ? "Cancel" : std::string(cancelCaption), -1));
    // Focus starts on the cancel button, and Esc or closing the window answers -1 just like it.
    d.focus = 2;
    d.closeResult = -1;
    return d;
}

TPlainTextAnswer ShowPlainTextInput(IDialogHost& host, std::string_view text, std::string_view title,
                                    std::string_view group, std::string_view ok, std::string_view cancel) {
    TTextInputRequest r;
    // The caption's %%%app becomes the host's current title, which a caller's TCaption may already
    // have changed.
    r.caption = ApplyCaption(title, host.Title());
    r.group = std::string(group);
    r.ok = ok.empty() ? std::string("OK") : std::string(ok);
    r.cancel = std::string(cancel);
    TPlainTextAnswer a;
    a.text = std::string(text);
    // a.text starts as the given text, and the host may change it.
    const int got = host.TextInput(r, a.text);
    // Without a cancel caption the answer counts as accepted whatever the host returned; otherwise
    // only a return of 1 accepts.
    a.accepted = cancel.empty() ? 1 : (got == 1 ? 1 : 0);
    return a;
}

}  // namespace zel
