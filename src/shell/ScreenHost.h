// The one host of the built-in screens (the system menu, the save/load
// screen) over the game script: game files, the frozen screen as backdrop,
// the player's pointer, clicks and cancel keys, the screen's buttons made
// as screen buttons drawing through the game script's cell drawer, and the
// canvas the backdrop is drawn into under them. Each screen's host adds
// what is its own on top (TScreenHost<IMenuHost>, TScreenHost<IFileSelectHost>).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "anim/AnimationBmpLib.h"
#include "anim/MessageLib.h"
#include "graphics/ARGB8888CellDrawLib.h"
#include "screens/ScreenButton.h"
#include "screens/ZelMenuLib.h"
#include "script/ZelScriptLib.h"
#include "shell/EngineScript.h"
#include "shell/ScreenCanvas.h"
#include "shell/ScriptScreen.h"
#include "shell/SystemConfigLib.h"
#include "shell/uInputDevice.h"
#include "shell/uZelSystemKey.h"
#include "storage/GameFiles.h"

namespace zel {

class TZelSystem;
class TFontTable;
class TMessageTable;
struct TSystemData;

// What a screen host is given by the engine factory; every part may be null
// (no settings: the defaults; no messages: empty texts).
struct TScreenHostParts {
    const TSystemData* settings = nullptr;    // the run's active settings
    const TMessageTable* messages = nullptr;  // the engine's message table
    const TInput* input = nullptr;
    const TZelSystemKey* keys = nullptr;
    TFontTable* fonts = nullptr;
    // What the buttons' animations play their sounds through (the click).
    std::shared_ptr<IAnimationSound> sound;
};

// The menu's and the save/load screen's layout names are slots of the
// interpreter's layout-name table.
namespace layoutslot {
constexpr size_t Load = 0, Save = 1, Menu = 2, Log = 3;
}

template <class IHost>
class TScreenHost : public IHost {
public:
    TScreenHost(IGameFiles& files, const TScreenHostParts& parts) : files_(files), parts_(parts) {
        services_.fonts = parts.fonts;
    }

    bool HasGame() const { return game_ != nullptr; }
    void Attach(TZelSystem* system, TEngineScript* game) {
        system_ = system;
        game_ = game;
    }
    void ReleaseCanvas() { canvas_.Release(); }

    bool GameFileExists(const std::string& path) override { return files_.GameFileExists(path); }
    std::optional<std::string> ReadGameFile(const std::string& path) override {
        auto s = files_.OpenGameFile(path);
        if (!s) return std::nullopt;
        return s->ToString();
    }
    // The whole scene drawn afresh, every layer.
    bool CaptureScreen(TARGB8888& into) override {
        if (!game_) return false;
        game_->Draw(false, true, kAllLayers);
        TARGB8888CellDraw& cells = Cells();
        CopyTopLeft(cells.FrameBuffer(), into, cells.Width(), cells.Height());
        return !into.Empty();
    }
    // The screen draws the backdrop here; ShowDrawn lays it under the
    // buttons' cells and renders the cell drawer's frame, which the shell presents.
    TARGB8888* DrawTarget() override { return game_ ? canvas_.Target(Cells()) : nullptr; }
    void ShowDrawn(bool redrawn) override {
        if (game_) canvas_.Show(Cells(), game_->Screen().Graphic().Background(), redrawn);
    }

protected:
    static constexpr int32_t kAllLayers = 0xFFFF;

    const TSystemData& Settings() const { return parts_.settings ? *parts_.settings : defaults_; }
    std::string Text(const std::string& key) const {
        return parts_.messages ? parts_.messages->Text(key) : std::string();
    }

    std::string LayoutSlot(size_t slot) const {
        return game_ ? game_->Script().State().layoutNames[slot] : std::string();
    }
    // The pointer and the left release of this frame; cancel by the right
    // release, Esc, Backspace or Enter, or a fired system key of one of the
    // given actions.
    TMenuInput ReadInput(std::initializer_list<const char*> cancelActions) const {
        TMenuInput in;
        const TInput* input = parts_.input;
        if (!input) return in;
        in.x = input->PointerX();
        in.y = input->PointerY();
        in.leftReleased = input->Test(inputcode::LeftReleased);
        in.cancel = input->Test(inputcode::RightReleased) || input->Test(inputcode::Esc) ||
                    input->Test(inputcode::Backspace) || input->Test(inputcode::Enter);
        if (const TSystemKeyData* fired = parts_.keys ? parts_.keys->Fired() : nullptr) {
            const int32_t action = SystemKeyActionCode(fired->action);
            for (const char* a : cancelActions) in.cancel = in.cancel || action == SystemKeyActionCode(a);
        }
        return in;
    }
    std::unique_ptr<TScreenButton> MakeButton(const std::string& first, const std::string& second, int32_t x, int32_t y,
                                              int32_t z, const TRect& hit, const TRect& text) {
        if (!game_) return nullptr;
        TScreenButtonKit kit;
        kit.files = &files_;
        kit.resources = &resources_;
        kit.sound = parts_.sound.get();
        kit.services = &services_;
        kit.cells = &Cells();
        return std::make_unique<TScreenButton>(kit, first, second, x, y, z, hit, text);
    }
    TARGB8888CellDraw& Cells() { return game_->Screen().Graphic().Cells(); }

    IGameFiles& files_;
    TScreenHostParts parts_;
    TZelSystem* system_ = nullptr;
    TEngineScript* game_ = nullptr;
    TAnimationResources resources_;
    // The slot texts' fonts; the buttons hand nothing to the message log.
    TMessageServices services_;
    TScreenCanvas canvas_;
    TSystemData defaults_;
};

}  // namespace zel
