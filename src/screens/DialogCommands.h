// The words of the player's text-input dialog object ("dlg"): its title,
// prompt, text and byte limit, a reset, and showing it. The dialog record
// belongs to the game script and goes into its saves. And the words of the
// standard dialog object ("dlgs"): a message, the two- and three-way
// questions, the plain text input and the text viewer over a list object.
#pragma once

#include <memory>

namespace zel {

class IDialogHost;
class TObjectCommandRegistry;
class TZelObjectManager;
class TZelTextDialog;

// host: where the dialog shows (none: it answers as cancelled).
void RegisterTextDialogWords(TObjectCommandRegistry& registry, std::shared_ptr<TZelTextDialog> dialog,
                             IDialogHost* host);

// objects: where "sl" finds its list object; host: where the dialogs show
// (none: every dialog answers as closed).
void RegisterStandardDialogWords(TObjectCommandRegistry& registry, TZelObjectManager* objects, IDialogHost* host);

}  // namespace zel
