/*
 * Adapts TZelMenu to the shell's screen interface. TMenuScreen forwards Open, Step, Draw, Close
 * and Reset to a private host. The host answers the menu's questions (layout, lock bits, play
 * modes, saves, script variables) from the attached game script, and runs "script:" labels through
 * the engine. Until SetGame attaches a game, Open does nothing and Step reports closed.
 * AttachScreens wraps the engine's script factory so the parentless script reaches the menu, and
 * every TEngineScript it makes gets the text dialog's words.
 */
#include "shell/MenuScreen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/MemStream.h"
#include "records/ZelGameState.h"
#include "records/ZelRecords.h"
#include "screens/DialogCommands.h"
#include "screens/MenuResults.h"
#include "screens/ZelFileSelect.h"
#include "screens/ZelMenuLib.h"
#include "screens/ZelTextDialog.h"
#include "script/ZelScriptLib.h"
#include "scriptdata/ZelCalculationLib.h"
#include "scriptdata/ZelReturnValue.h"
#include "scriptdata/uZelObjectManager.h"
#include "shell/EngineScript.h"
#include "shell/ScreenHost.h"
#include "shell/SystemConfigLib.h"
#include "shell/ZelSystemLib.h"

namespace zel {

class TMenuScreen::THost final : public TScreenHost<IMenuHost> {
public:
    // The base TScreenHost is fully built before menu_, which is handed the host itself.
    THost(IGameFiles& files, const TScreenHostParts& parts) : TScreenHost(files, parts), menu_(*this) {}

    TZelMenu& Menu() { return menu_; }
    void CloseMenu() {
        menu_.Close();
        ReleaseCanvas();
    }
    // Closes the menu and releases its layout before attaching, so no open menu or loaded layout
    // from the previous script is kept across the switch.
    void SetGame(TZelSystem* system, TEngineScript* game) {
        menu_.Close();
        menu_.ReleaseLayout();
        Attach(system, game);
    }

    std::string LayoutName() const override { return LayoutSlot(layoutslot::Menu); }
    // With no game attached every bit reads as set (~0u).
    uint32_t LockBits() const override { return game_ ? game_->Script().State().lockWord : ~0u; }
    bool PlayModeAllowed(const std::string& word) const override {
        if (!game_) return false;
        // Any word other than "skip" or "auto" maps to LogSkip; for example "log" asks
        // ModeMayEnter(PlayMode::LogSkip).
        const int32_t mode = word == "skip" ? PlayMode::Skip : word == "auto" ? PlayMode::Auto : PlayMode::LogSkip;
        return game_->Script().ModeMayEnter(mode);
    }
    bool SceneReturnPossible() const override { return game_ && game_->Script().SceneReturnPossible(); }
    bool SceneSkipSwitch() const override { return game_ && game_->Script().State().sceneSkip != 0; }
    bool SaveFileExists(const std::string& name) const override { return game_ && game_->Records().SaveExists(name); }
    // The single quick-save file is checked first, then numbered slots 0 to QuickSaveCount-1 with
    // at most 1024 probes; a count of 3 checks slots 0, 1 and 2, and a zero or negative count
    // checks none.
    bool QuickSaveExists() const override {
        if (SaveFileExists("QuickSaveData.svd")) return true;
        for (int32_t n = 0; n < std::min(Settings().QuickSaveCount, 1024); ++n)
            if (SaveFileExists(TZelFileselect::QuickSaveSlotName(n))) return true;
        return false;
    }
    std::optional<int32_t> ReadVariable(const std::string& name) override {
        // An empty name, or one found in no scope, gives nullopt instead of being evaluated, so an
        // unknown variable is told apart from one holding 0.
        if (!game_ || name.empty()) return std::nullopt;
        TZelScript& s = game_->Script();
        if (s.Calc().FindScope(name, s.Level()).Scope == scNone) return std::nullopt;
        return s.Calc().Evaluate(name, s.Level()).IntValue;
    }
    void WriteVariable(const std::string& name, int32_t value) override {
        if (!game_) return;
        TZelScript& s = game_->Script();
        s.Calc().Assign(name, s.Level(), TReturnValue::Integer(value));
    }
    void RunLabel(const std::string& label) override {
        // Goes through the engine, not the game script, and does nothing until SetGame has
        // supplied one.
        if (system_) system_->RunSystemScript(label);
    }
    TMenuInput Input() override { return ReadInput({"menu"}); }
    std::unique_ptr<IMenuEntry> MakeEntry(const std::string& first, const std::string& second, int32_t x, int32_t y,
                                          int32_t z, const TRect& hit) override {
        return MakeButton(first, second, x, y, z, hit, {});
    }

private:
    TZelMenu menu_;  // last: its buttons use the resources and the canvas
};

TMenuScreen::TMenuScreen(IGameFiles& files, const TScreenHostParts& parts)
    : host_(std::make_unique<THost>(files, parts)) {}

TMenuScreen::~TMenuScreen() = default;

void TMenuScreen::SetGame(TZelSystem* system, TEngineScript* game) { host_->SetGame(system, game); }

void TMenuScreen::Open(bool) {
    if (host_->HasGame()) host_->Menu().OpenMenu();
}

// Without a game script there is nothing to show: the menu closes at once.
int32_t TMenuScreen::Step(int32_t elapsedMs) {
    if (!host_->HasGame() || !host_->Menu().IsOpen()) return kScreenClosed;
    const int32_t r = host_->Menu().Update(elapsedMs);
    // A Cancel result is reported as kScreenClosed; every other result of Update passes through
    // unchanged.
    return r == static_cast<int32_t>(MenuResult::Cancel) ? kScreenClosed : r;
}

void TMenuScreen::Draw() { host_->Menu().Draw(); }

void TMenuScreen::Close() { host_->CloseMenu(); }

void AttachScreens(TZelSystemParts& parts, IGameFiles& files, const TScreenHostParts& hostParts, IDialogHost* dialogs) {
    auto menu = std::make_unique<TMenuScreen>(files, hostParts);
    TMenuScreen* screen = menu.get();
    parts.menu = std::move(menu);
    // Without a script factory the menu is installed but never gets a game, so it stays closed.
    if (!parts.makeScript) return;
    // One text dialog is shared by every script this factory makes, so the words of nested scripts
    // and the game script's save record act on the same object.
    auto textDialog = std::make_shared<TZelTextDialog>();
    // The engine owns the menu and the scripts alike and lets the menu go first.
    parts.makeScript = [make = std::move(parts.makeScript), screen, textDialog, dialogs](TZelSystem& sys,
                                                                                         IEngineScript* parent) {
        std::unique_ptr<IEngineScript> script = make(sys, parent);
        auto* engine = dynamic_cast<TEngineScript*>(script.get());
        // Only the parentless game script becomes the menu's game; SetGame is called even when the
        // cast fails, passing a null game.
        if (!parent) screen->SetGame(&sys, engine);
        // Scripts that are not TEngineScript get no dialog words.
        if (!engine) return script;
        RegisterTextDialogWords(engine->Script().Objects().Handlers(), textDialog, dialogs);
        RegisterStandardDialogWords(engine->Script().Objects().Handlers(),
                                    dynamic_cast<TZelObjectManager*>(&engine->Script().Objects()), dialogs);
        // Only the game script's records save and load the text dialog, and the load always
        // reports success.
        if (!parent) {
            TGameStateParts& records = engine->Records().Parts();
            records.textDialog.save = [textDialog](TMemoryStream& s) { textDialog->Save(s); };
            records.textDialog.load = [textDialog](TMemoryStream& s) {
                textDialog->Load(s);
                return true;
            };
        }
        return script;
    };
}

// Unlike Close, Reset also releases the menu's layout.
void TMenuScreen::Reset() {
    host_->CloseMenu();
    host_->Menu().ReleaseLayout();
}

}  // namespace zel
