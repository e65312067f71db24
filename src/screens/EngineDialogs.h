// The engine's standard dialogs as kit content, one factory each: the
// one-button message, the yes/no and yes/no/cancel questions, the
// close-application dialog, and the plain text input shown through a dialog
// host. Captions get the application title for "%%%app" (an empty caption
// is "%%%app"); "%%%n" in a body is CR LF, LF CR in the close dialog.
#pragma once

#include <string>
#include <string_view>

#include "screens/DialogModel.h"

namespace zel {

class IDialogHost;

// An empty button caption is "OK". The dialog is not shown at all when the
// text is empty (the dialog host checks).
TDialogContent MakeMessageDialog(std::string_view caption, std::string_view text, std::string_view button,
                                 std::string_view appTitle);

// 1 yes, 0 no or window closed.
TDialogContent MakeConfirmDialog(std::string_view caption, std::string_view text, std::string_view yes,
                                 std::string_view no, std::string_view appTitle);

// 1 yes, 0 no or window closed, -1 cancel.
TDialogContent MakeConfirm3Dialog(std::string_view caption, std::string_view text, std::string_view yes,
                                  std::string_view no, std::string_view cancel, std::string_view appTitle);

// 1 exit, 0 back to title, -1 cancel or window closed; the cancel button has
// the focus when it opens.
TDialogContent MakeExitDialog(std::string_view caption, std::string_view text, std::string_view exitCaption,
                              std::string_view cancelCaption, std::string_view titleCaption, std::string_view appTitle);

struct TPlainTextAnswer {
    int accepted = 0;  // 1 accepted (always 1 with a single button)
    std::string text;  // Shift-JIS, the edited text
};

// The plain single-line text input; Enter in the field accepts. An empty OK
// caption is "OK"; without a cancel caption only OK is shown and the answer
// counts as accepted however the dialog closes.
TPlainTextAnswer ShowPlainTextInput(IDialogHost& host, std::string_view text, std::string_view title,
                                    std::string_view group, std::string_view ok, std::string_view cancel);

}  // namespace zel
