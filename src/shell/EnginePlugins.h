// The game's plug-ins in the running engine: the player's consent, the
// script object classes of the DLLObject[n] settings (kind-34 objects of
// every script) and the line rewriter "DLL/SCRREP.so".
//
// Plug-ins are native code that a downloaded game folder could carry, so
// none is loaded until the player allows it for this game: asked once in the
// game's dialog, remembered with a hash of each plug-in file (a changed or
// added file asks again); --allow-plugins allows them for a scripted run. A
// headless run never asks. Refused, the game runs without them: objects of a
// plug-in class exist but take every command without effect, lines are read
// as written, and the engine says so once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ext/ZelDLLCustomObject.h"
#include "ext/uScriptReplaceDLL.h"

namespace zel {

class IDialogHost;
class TZelObjectManager;

struct TPluginPolicy {
    bool allowAll = false;  // --allow-plugins
    bool mayAsk = true;     // a player is there to answer (not headless)
    std::string storeFile;  // where answers are kept; empty: the default
};

class TEnginePlugins {
public:
    // Decides on the game's plug-ins (asking through dialogs when the policy
    // lets it) and loads them. A plug-in that is allowed but does not load
    // raises EScriptObjectDLLError.
    void Start(const TPluginPolicy& policy, IDialogHost* dialogs, const std::string& gameRoot);
    bool Allowed() const { return allowed_; }
    // The plug-in files found (host paths), allowed or not.
    const std::vector<std::string>& Files() const { return files_; }
    TZelDLLCustomObject& Registry() { return registry_; }
    // The loaded line rewriter; null when there is none or it was refused.
    TScriptReplaceDLL* Rewriter() { return rewriter_.Loaded() ? &rewriter_ : nullptr; }
    // Registers the class words (in settings order, so the last one named
    // wins) and the handler of kind-34 objects on a script's objects.
    void Attach(TZelObjectManager& objects);

private:
    bool allowed_ = false;
    std::vector<std::string> files_;
    std::vector<std::string> classWords_;  // of a refused game: objects without a plug-in
    TZelDLLCustomObject registry_;
    TScriptReplaceDLL rewriter_;
};

}  // namespace zel
