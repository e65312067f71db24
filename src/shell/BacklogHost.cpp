/*
 * Wraps the backlog model TZelLog and its view TLogView as an engine screen over the game script's
 * message log. AttachLogScreen wraps the script factory so the top-level script reaches the screen
 * through SetGame, which rebuilds model and view. Open loads the layout, freezes a tinted copy of
 * the game screen and fills the rows; each Step feeds the frame's pointer, buttons, wheel and
 * listed keys to the model; Draw puts the backdrop under the view and renders.
 */
#include "shell/BacklogHost.h"

#include <algorithm>
#include <string>
#include <vector>

#include "anim/AnimationBmpLib.h"
#include "anim/ImageLib.h"
#include "anim/MessageLib.h"
#include "base/Errors.h"
#include "graphics/ARGB8888CellDrawLib.h"
#include "graphics/ARGB8888Lib.h"
#include "records/MessageLog.h"
#include "screens/BacklogScreen.h"
#include "screens/BacklogView.h"
#include "script/ZelScriptLib.h"
#include "shell/EngineScript.h"
#include "shell/EngineSound.h"
#include "shell/ScriptScreen.h"
#include "shell/SystemConfigLib.h"
#include "shell/ZelSystemLib.h"
#include "shell/uInputDevice.h"
#include "sound/OggPlayerLib.h"
#include "sound/Sound.h"
#include "storage/GameFiles.h"

namespace zel {

namespace {

constexpr size_t kLogLayoutSlot = 3;  // load, save, menu, log
constexpr int32_t kTopLayerLimit = 0xFFFF;
constexpr int32_t kKeys[] = {27, 8, 13, 38, 40, 36, 35, 33, 34};

class TLogScreen final : public IScreen {
public:
    TLogScreen(IGameFiles& files, const TInput* input, TEngineSound* sound, TFontTable* fonts)
        : files_(files), input_(input), sound_(sound) {
        services_.fonts = fonts;
    }

    void SetGame(TEngineScript* game) {
        // Resetting first closes the old view and forgets the loaded layout name, so the next Open
        // parses the layout again even when its name is unchanged.
        Reset();
        game_ = game;
        model_.reset();
        view_.reset();
        // Without a game the model and view stay null, so Open and Draw do nothing and Step
        // returns -1.
        if (!game_) return;
        TZelLog::TServices s;
        s.playVoice = [this](const TLogVoice& v) { Play(v); };
        s.fadeVoice = [this](int32_t ms) {
            if (sound_) sound_->Sound().Streams().SetVolume(TLogVoice::kChannel, 0, ms);
        };
        // The actor's volume is looked up in the active settings on every call, so a volume
        // changed in the settings applies without rebuilding the model.
        s.actorVolume = [](std::string_view speaker) {
            const TSystemData& cfg = ActiveSettings();
            return cfg.ActorVolume[static_cast<size_t>(ActorOfName(cfg.ActorList, speaker))];
        };
        model_ = std::make_unique<TZelLog>(game_->LogData(), std::move(s));
        view_ = std::make_unique<TLogView>(&files_, resources_, &services_);
        // The view reports scroll bar moves back to the model, which was given the view as its
        // widgets just below.
        view_->onScroll = [this](int32_t v) { model_->SetScrollValue(v); };
        model_->SetWidgets(view_.get());
    }

    void Open(bool) override {
        if (!game_ || !model_) return;
        // The layout must come first: Capture reads its tint colour, and the view is opened with
        // the model's scroll range.
        LoadLayout();
        model_->Open();
        Capture();
        view_->Open(model_->ScrollValue(), model_->ScrollMaximum());
        view_->FillRows(game_->LogData());
    }

    int32_t Step(int32_t elapsedMs) override {
        if (!model_ || !model_->IsOpen()) return -1;
        TLogInput in;
        if (input_) {
            in.x = input_->PointerX();
            in.y = input_->PointerY();
            in.leftReleased = input_->Test(inputcode::LeftReleased);
            in.rightReleased = input_->Test(inputcode::RightReleased);
            in.leftHeld = (input_->Modifiers() & TInput::kLeft) != 0;
            in.wheel = input_->WheelDelta();
            // Each listed code the input reports this frame is passed on, in the order of kKeys.
            for (int32_t k : kKeys)
                if (input_->Test(static_cast<uint32_t>(k))) in.keysPressed.push_back(k);
        }
        const int32_t r = model_->Step(elapsedMs, in);
        // A non-zero result from the model is returned as is, and the view is neither updated nor
        // refilled that frame.
        if (r != 0) return r;
        view_->Update(elapsedMs);
        view_->FillRows(game_->LogData());
        return 0;
    }

    void Draw() override {
        if (!game_ || !model_ || !model_->IsOpen()) return;
        TARGB8888CellDraw& cells = Cells();
        // The frozen backdrop is added before the view's cells, then the whole frame is rendered
        // over opaque black with the interlace setting.
        cells.AddImageCell(0, 0, 0, 0, backdrop_.Width(), backdrop_.Height(), -1000, 0, &backdrop_, 0, 255, 0,
                           0xFFFFFFFFu, 2);
        view_->Draw(cells);
        cells.Render(0xFF000000u, ActiveSettings().Interlace == 1, kTopLayerLimit);
    }

    void Close() override {
        if (model_) model_->Close();
        if (view_) view_->Close();
    }

    void Reset() override {
        if (view_) view_->Close();
        loadedLayout_.clear();
    }

private:
    TARGB8888CellDraw& Cells() { return game_->Screen().Graphic().Cells(); }

    void LoadLayout() {
        const std::string named = game_->Script().State().layoutNames[kLogLayoutSlot];
        std::string name = "System\\Log\\" + named;
        // An empty name or a missing file falls back to the default layout file.
        if (named.empty() || !files_.GameFileExists(name)) name = "System\\Log\\Layout.dat";
        // The same file as last time is not parsed again.
        if (name == loadedLayout_) return;
        loadedLayout_ = name;
        // Without a layout file every value takes its default.
        std::string text;
        // A file that cannot be opened leaves the text empty, which parses to the defaults.
        if (auto s = files_.OpenGameFile(name)) text = s->ToString();
        model_->SetLayout(TLogLayout::Parse(text));
        view_->LoadLayout(model_->Layout());
    }

    // The game screen as it stands, without the fixed pass, opaque, tinted.
    void Capture() {
        game_->Draw(false, false, kTopLayerLimit);
        TARGB8888CellDraw& cells = Cells();
        CopyTopLeft(cells.FrameBuffer(), backdrop_, cells.Width(), cells.Height());
        // An empty copy gets neither the opaque alpha nor the tint.
        if (backdrop_.Empty()) return;
        backdrop_.SetAlphaRect(0, 0, backdrop_.Width(), backdrop_.Height(), 255);
        // A tint of 0 leaves the copy untinted.
        if (const uint32_t tint = model_->Layout().bgColour; tint != 0)
            backdrop_.FillRectEx(0, 0, backdrop_.Width(), backdrop_.Height(), tint, 2, 0, 1024);
        backdrop_.Touch();
    }

    // Through the engine's one voice player, as the message windows speak.
    void Play(const TLogVoice& v) {
        if (sound_) sound_->Voice().Replay(TLogVoice::kChannel, v.file, v.volume, v.seek, v.threshold, v.gain);
    }

    IGameFiles& files_;
    const TInput* input_;
    TEngineSound* sound_;
    TMessageServices services_;
    TAnimationResources resources_;
    TEngineScript* game_ = nullptr;
    std::unique_ptr<TZelLog> model_;
    std::unique_ptr<TLogView> view_;
    TARGB8888 backdrop_;
    std::string loadedLayout_;
};

}  // namespace

void AttachLogScreen(TZelSystemParts& parts, IGameFiles& files, const TInput* input, TEngineSound* sound,
                     TFontTable* fonts) {
    // parts owns the screen; the raw pointer captured below stays valid as long as parts.logScreen
    // holds it.
    auto owned = std::make_unique<TLogScreen>(files, input, sound, fonts);
    TLogScreen* screen = owned.get();
    parts.logScreen = std::move(owned);
    // With no script factory there is nothing to wrap and the screen never gets a game.
    if (!parts.makeScript) return;
    parts.makeScript = [make = std::move(parts.makeScript), screen](TZelSystem& sys, IEngineScript* parent) {
        std::unique_ptr<IEngineScript> script = make(sys, parent);
        // Only a script made without a parent is handed over; a script that is not a TEngineScript
        // casts to null, which SetGame takes as no game.
        if (!parent) screen->SetGame(dynamic_cast<TEngineScript*>(script.get()));
        return script;
    };
}

}  // namespace zel
