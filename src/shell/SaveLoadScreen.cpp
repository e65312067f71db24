/*
 * Adapts TZelFileselect to the shell's screen interface, much as the menu screen adapts TZelMenu.
 * TSaveLoadScreen forwards to a private host, which answers the file-select screen's questions
 * from the attached game script, the settings and the dialog host. Until SetGame attaches a game,
 * Open does nothing and Step reports closed. ChosenFile, ChosenLabel, QuickSaveFileName and
 * QuickLoadChoice read straight from TZelFileselect. AttachSaveLoadScreen installs the screen and
 * its quick-load list in the engine parts and wraps the script factory so the parentless script
 * reaches the screen.
 */
#include "shell/SaveLoadScreen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "graphics/ImageFiles.h"
#include "platform/Dialogs.h"
#include "records/ZelSaveData.h"
#include "screens/ZelFileSelect.h"
#include "script/ZelScriptLib.h"
#include "shell/EngineScript.h"
#include "shell/ScreenHost.h"
#include "shell/SystemConfigLib.h"
#include "shell/ZelSystemLib.h"

namespace zel {

class TSaveLoadScreen::THost final : public TScreenHost<IFileSelectHost> {
public:
    // dialogs may be null; every dialog call below checks it and falls back to a no-op or a
    // negative answer.
    THost(IGameFiles& files, const TScreenHostParts& parts, IDialogHost* dialogs)
        : TScreenHost(files, parts), dialogs_(dialogs), screen_(*this) {}

    TZelFileselect& Screen() { return screen_; }
    void CloseScreen() {
        screen_.Close();
        ReleaseCanvas();
    }
    // Unlike the menu host, switching scripts only closes the screen before attaching; no layout
    // is released.
    void SetGame(TZelSystem* system, TEngineScript* game) {
        screen_.Close();
        Attach(system, game);
    }

    std::string LayoutName(bool save) const override { return LayoutSlot(save ? layoutslot::Save : layoutslot::Load); }
    // A picture counts as loaded only when the file opens, decodes and is not empty, so an image
    // of zero size is reported as a failure.
    bool LoadPicture(const std::string& path, TARGB8888& into) override {
        auto s = files_.OpenGameFile(path);
        return s && LoadFromStream(into, s.get(), path, dialogs_) && !into.Empty();
    }
    // Before an engine is attached the save folder falls back to "SaveData".
    std::string SaveFolder() const override { return system_ ? system_->SaveFolder() : std::string("SaveData"); }
    uint32_t RecordKey() const override { return zel::RecordKey(Settings().CodeKey); }
    int32_t QuickSaveCount() const override { return Settings().QuickSaveCount; }
    std::string MessageText(const std::string& key) const override { return Text(key); }
    void Message(const std::string& text) override {
        // With no dialog host the message is dropped.
        if (dialogs_) dialogs_->Message(text, Text("OK"));
    }
    bool Confirm(const std::string& text, const std::string& yes, const std::string& no) override {
        // Only a returned 1 counts as yes; with no dialog host the answer is no.
        return dialogs_ && dialogs_->Confirm(text, yes, no) == 1;
    }
    int32_t ChooseFromList(const TListRequest& request) override {
        // Returns -1 when there is no dialog host.
        return dialogs_ ? dialogs_->ChooseFromList(request) : -1;
    }
    TMenuInput Input() override { return ReadInput({"save", "load"}); }
    std::unique_ptr<IFileEntry> MakeEntry(const std::string& first, const std::string& second, int32_t x, int32_t y,
                                          int32_t z, const TRect& hit, const TRect& textArea) override {
        return MakeButton(first, second, x, y, z, hit, textArea);
    }

private:
    IDialogHost* dialogs_;
    TZelFileselect screen_;  // last: its buttons use the resources and the canvas
};

TSaveLoadScreen::TSaveLoadScreen(IGameFiles& files, const TScreenHostParts& parts, IDialogHost* dialogs)
    : host_(std::make_unique<THost>(files, parts, dialogs)) {}

TSaveLoadScreen::~TSaveLoadScreen() = default;

void TSaveLoadScreen::SetGame(TZelSystem* system, TEngineScript* game) { host_->SetGame(system, game); }

void TSaveLoadScreen::Open(bool save) {
    if (host_->HasGame()) host_->Screen().Open(save);
}

// Without a game script there is nothing to save or load: cancelled at once.
int32_t TSaveLoadScreen::Step(int32_t elapsedMs) {
    if (!host_->HasGame() || !host_->Screen().IsOpen()) return kScreenClosed;
    // Unlike the menu, every result of Update, a cancel included, is passed on as it is.
    return host_->Screen().Update(elapsedMs);
}

void TSaveLoadScreen::Draw() { host_->Screen().Draw(); }

void TSaveLoadScreen::Close() { host_->CloseScreen(); }

// Reset does the same as Close here.
void TSaveLoadScreen::Reset() { host_->CloseScreen(); }

std::string TSaveLoadScreen::ChosenFile() const { return host_->Screen().ResultFile(); }
std::string TSaveLoadScreen::ChosenLabel() const { return host_->Screen().ResultLabel(); }
std::string TSaveLoadScreen::QuickSaveFileName() const { return host_->Screen().QuickSaveName(); }
std::string TSaveLoadScreen::QuickLoadChoice() { return host_->Screen().QuickLoadChoice(); }

void AttachSaveLoadScreen(TZelSystemParts& parts, IGameFiles& files, const TScreenHostParts& hostParts,
                          IDialogHost* dialogs) {
    auto made = std::make_unique<TSaveLoadScreen>(files, hostParts, dialogs);
    TSaveLoadScreen* screen = made.get();
    parts.fileSelect = std::move(made);
    // Set before the early return, so the quick-load dialog is installed even when there is no
    // script factory.
    parts.quickLoadDialog = [screen] { return screen->QuickLoadChoice(); };
    // Without a script factory the screen never gets a game, so Open does nothing and Step reports
    // closed.
    if (!parts.makeScript) return;
    // The engine owns the screen and the scripts alike and lets the screen go first.
    parts.makeScript = [make = std::move(parts.makeScript), screen](TZelSystem& sys, IEngineScript* parent) {
        std::unique_ptr<IEngineScript> script = make(sys, parent);
        // Only the parentless game script is attached; a failed cast passes a null game.
        if (!parent) screen->SetGame(&sys, dynamic_cast<TEngineScript*>(script.get()));
        return script;
    };
}

}  // namespace zel
