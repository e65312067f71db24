#include "shell/EngineScript.h"

#include <algorithm>
#include <climits>

#include "anim/AnimationBmpLib.h"
#include "anim/ImageLib.h"
#include "anim/ImageWipe.h"
#include "base/ErrorLog.h"
#include "base/Errors.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "media/VideoPlayer.h"
#include "platform/Devices.h"
#include "platform/Dialogs.h"
#include "records/LogCommands.h"
#include "records/MessageLog.h"
#include "records/RecordCommands.h"
#include "records/SaveFiles.h"
#include "records/ZelRecords.h"
#include "records/ZelSaveData.h"
#include "scriptdata/DataCommands.h"
#include "scriptdata/ImageCommands.h"
#include "scriptdata/MessageCommands.h"
#include "scriptdata/MovieCommands.h"
#include "scriptdata/ScreenEffectCommands.h"
#include "scriptdata/ScrollBarCommands.h"
#include "scriptdata/SoundCommands.h"
#include "scriptdata/SystemCommands.h"
#include "scriptdata/uZelObjectManager.h"
#include "shell/EngineConfig.h"
#include "shell/EngineSound.h"
#include "shell/ScriptScreen.h"
#include "shell/SystemConfigLib.h"
#include "shell/uZelSystemKey.h"
#include "sound/Sound.h"
#include "storage/GameFiles.h"

namespace zel {

namespace {

// Lock bits of the play modes the shell asks about.
constexpr uint32_t kLockView = 32, kLockAuto = 64, kLockSkip = 128;

}  // namespace

TEngineScript::TEngineScript(IGameFiles& files, IRegExp* regexp, ILineRewriter* rewriter, TEngineScript* parent,
                             IDisplayDevice* display, IDialogHost* dialogs, std::string saveFolder)
    : display_(display), dialogs_(dialogs) {
    const TSystemData& cfg = ActiveSettings();
    screen_ = std::make_unique<TScriptScreen>(display ? display->ScreenWidth() : cfg.ScreenWidth,
                                              display ? display->ScreenHeight() : cfg.ScreenHeight, &files);
    script_ = std::make_unique<TZelScript>(&files, regexp, rewriter, parent ? parent->script_.get() : nullptr);
    RegisterScreenEffectCommands(script_->Objects().Handlers(), screen_->Graphic(), screen_->Camera());
    screen_->Graphic().SetMessageHost(dialogs);
    // Image objects play through the animation player's shared caches and
    // submit their cells every frame.
    resources_ = parent ? parent->resources_ : std::make_shared<TAnimationResources>();
    if (!parent) {
        resources_->SetCacheSize(cfg.CacheSize);
        resources_->images.SetMessageHost(dialogs);
    }
    animationSound_ = parent ? parent->animationSound_ : std::make_shared<TEngineAnimationSound>();
    messageServices_ = std::make_shared<TMessageServices>();
    messageServices_->configuredSpeed = [] { return ActiveSettings().MessageSpeed; };
    // The player's text scale: the command line's for this run, else the settings'.
    messageServices_->textScale = [] {
        const TSystemData& c = ActiveSettings();
        return c.TextScaleOverride != 0 ? c.TextScaleOverride : c.TextScale;
    };
    // Auto mode's reading time: a window that counts for it ("ap") adds, per
    // character, the larger of the player's AutoPlayWaitTime and the message
    // speed, and per full page the click wait AutoPlayClickTime; the script
    // takes at least AutoPlayWaitTime of each.
    messageServices_->autoCharTime = [] { return ActiveSettings().AutoPlayWaitTime; };
    messageServices_->autoPageTime = [] { return ActiveSettings().AutoPlayClickTime; };
    messageServices_->addAutoWait = [this](int32_t ms) {
        int32_t& delay = script_->State().autoPlayDelay;
        const int64_t add = std::max<int64_t>(ActiveSettings().AutoPlayWaitTime, ms);
        delay = static_cast<int32_t>(std::clamp<int64_t>(int64_t{delay} + std::max<int64_t>(add, 0), 0, INT32_MAX));
    };
    // Every window of both scripts hands its finished pages to one log.
    isGameScript_ = parent == nullptr;
    logData_ = parent ? parent->logData_ : std::make_shared<TZelLogData>();
    logSink_ = MakeMessageLogSink(*logData_);
    messageServices_->log = logSink_.get();
    if (auto* objects = dynamic_cast<TZelObjectManager*>(&script_->Objects())) {
        RegisterImageKinds(*objects, &files, *resources_, animationSound_.get());
        RegisterMessageKinds(*objects, &files, *resources_, animationSound_.get(), messageServices_.get());
        RegisterScrollBarKind(*objects, &files, *resources_, animationSound_.get());
        // Lists, arithmetic, search paths and name=value files.
        RegisterDataCommands(*objects, &files, dynamic_cast<IGameStorage*>(&files));
    }
    // The animated wipe (a fade in with a ".b" file) plays through an image object.
    screen_->Graphic().SetWipeAnimation(std::make_unique<TImageWipe>(&files, *resources_, animationSound_.get()));
    // Message text lines reach the scoped window through the reader's
    // text-line prefix, which the "rep" words set.
    RegisterTextLineWords(script_->Objects().Handlers(),
                          {[](ICommandContext& c, const std::string& t) { c.TargetScript().SetTextPrefix(t); },
                           [](ICommandContext& c, const std::string& t) { c.TargetScript().SetEmptyLineText(t); }});
    // The wait-cursor and notice layers are drawn above the game in every
    // frame with the fixed pass, which View mode leaves out.
    script_->SetSystemLayers(std::make_unique<TImageLib>(&files, *resources_, animationSound_.get()),
                             std::make_unique<TImageLib>(&files, *resources_, animationSound_.get()));
    RegisterSystemCommands(script_->Objects().Handlers(), nullptr);
    // Until a video player is attached the "show" words play nothing.
    RegisterMovieCommands(script_->Objects().Handlers(), nullptr);
    script_->SetConfigHost(&EngineConfigHost());
    // View mode leaves out the fixed pass: the two layers and every object on
    // layer 1000 and above. The layers submit first (equal layers draw in
    // submission order), with the script's draw mask.
    screen_->submitCells = [this](TARGB8888CellDraw& cells, bool fixedPass) {
        const TScriptState& st = script_->State();
        const bool fixed = fixedPass && st.playMode != PlayMode::View;
        if (fixed)
            for (TImageLib* layer : {script_->CursorLayer(), script_->NoticeLayer()})
                if (layer) layer->Draw(cells, st.layerMask[1], 0, 0);
        script_->Objects().DrawAll(cells, st.layerMask[1], fixed);
    };
    TScriptServices services;
    services.display = screen_.get();
    services.screenWidth = display ? display->ScreenWidth() : cfg.ScreenWidth;
    services.screenHeight = display ? display->ScreenHeight() : cfg.ScreenHeight;
    services.saveExists = [folder = saveFolder](const std::string& name) { return SaveFileExists(folder, name); };
    services.autoPlayClickTime = [] { return ActiveSettings().AutoPlayClickTime; };
    script_->SetServices(services);
    SetUpRecords(parent, std::move(saveFolder));
    // What has been read is kept in the game script's records (its system data).
    TZelRecords& labels = parent ? *parent->records_ : *records_;
    readLog_ = MakeReadLabelLog(labels);
    services = script_->Services();
    services.readLog = readLog_.get();
    script_->SetServices(services);
    AttachLogToRecords(*records_, *logData_, labels);
    RegisterLogCommands(script_->Objects().Handlers(), *logData_, labels);
}

// The records of the script: the screen's compositor and camera are its own
// records of the game state, the thumbnail is the screen drawn afresh and
// reduced to the configured size.
void TEngineScript::SetUpRecords(TEngineScript* parent, std::string saveFolder) {
    TRecordsConfig rc;
    rc.folder = std::move(saveFolder);
    rc.key = RecordKey(ActiveSettings().CodeKey);
    rc.thumbnail = [this](TARGB8888& thumb) {
        const int32_t w = ActiveSettings().ThumWidth, h = ActiveSettings().ThumHeight;
        if (w <= 0 || h <= 0) return false;
        Draw(false, true, 0xFFFF);
        const TARGB8888& shown = screen_->Graphic().OutputImage();
        // The screen's own area: the frame buffer behind it is a few columns wider.
        const int32_t sw = std::min(shown.Width(), screen_->Graphic().Width());
        const int32_t sh = std::min(shown.Height(), screen_->Graphic().Height());
        if (sw <= 0 || sh <= 0) return false;
        thumb.NewImage(w, h, 0xFF000000u);
        // The box-filter reduction; a screen smaller than the thumbnail
        // (which the reduction leaves alone) is stretched instead.
        if (sw >= w && sh >= h) shown.ReduceDraw(thumb, 0, 0, w, h, 0, 0, sw, sh);
        else shown.StretchDraw(thumb, 0, 0, w, h, 0, 0, sw, sh, 0, 0xFFFFFFFFu, 255, 0, 0, h);
        return true;
    };
    rc.showReadError = [this] {
        const TMessageTable& m = Messages();
        // A game whose message table has no text for it shows nothing: the
        // load's answer (0) tells the script.
        const std::string text = m.Text("ReadSaveFileError");
        if (text.empty()) return;
        if (dialogs_) dialogs_->Message(text, m.Text("OK"));
        else LogLine(text);
    };
    records_ = std::make_unique<TZelRecords>(*script_, std::move(rc));
    TGameStateParts& parts = records_->Parts();
    parts.compositor.save = [this](TMemoryStream& s) { screen_->Graphic().SaveState(s); };
    parts.compositor.load = [this](TMemoryStream& s) {
        screen_->Graphic().LoadState(s);
        return true;
    };
    parts.camera.save = [this](TMemoryStream& s) { screen_->Camera().Save(s); };
    parts.camera.load = [this](TMemoryStream& s) {
        screen_->Camera().Load(s);
        return true;
    };
    RegisterRecordCommands(script_->Objects().Handlers(), *records_, parent ? parent->records_.get() : nullptr);
    if (!parent) records_->LoadSystemDataAtStart();
}

void TEngineScript::AttachSystemKeys(TZelSystemKey& keys) {
    if (!records_) return;
    TGameStateParts& parts = records_->Parts();
    parts.systemKeys.save = [&keys](TMemoryStream& s) { keys.Save(s); };
    parts.systemKeys.load = [&keys](TMemoryStream& s) {
        try {
            keys.Load(s);
            return true;
        } catch (const EZelError&) {
            return false;
        }
    };
}

// The game script writes the system data as it goes.
void TEngineScript::AttachFonts(TFontTable& fonts) { messageServices_->fonts = &fonts; }

void TEngineScript::AttachMoviePlayer(TZelDirectShowPlayer& player) {
    RegisterMovieCommands(script_->Objects().Handlers(), &player);
    if (!records_ || !isGameScript_) return;
    TGameStateParts& parts = records_->Parts();
    parts.movie.save = [&player](TMemoryStream& s) { player.SaveState(s); };
    parts.movie.load = [&player](TMemoryStream& s) {
        try {
            player.LoadState(s);
            return true;
        } catch (const EZelError&) {
            return false;
        }
    };
}

void TEngineScript::AttachSound(TEngineSound& sound) {
    sound_ = &sound;
    RegisterSoundCommands(script_->Objects().Handlers(), sound.Sound());
    // "\swap" of two sound objects exchanges their channels.
    if (auto* objects = dynamic_cast<TZelObjectManager*>(&script_->Objects()))
        objects->SetChannels(SoundObjectChannels(sound.Sound()));
    animationSound_->Attach(&sound.Sound());
    // The skip modes of the game script start no voice (in either script).
    if (isGameScript_) sound.Voice().SetNoWait([this] { return script_->State().noWait; });
    TScriptServices services = script_->Services();
    services.sound = &sound;
    script_->SetServices(services);
    // Message windows speak their voices through it.
    messageServices_->voice = &sound.Voice();
    // The channels go into the game's saves (the record of the sound set).
    if (records_) {
        TSound* channels = &sound.Sound();
        TGameStateParts& parts = records_->Parts();
        parts.sound.save = [channels](TMemoryStream& s) { channels->SaveState(s); };
        parts.sound.load = [channels](TMemoryStream& s) {
            try {
                channels->LoadState(s);
                return true;
            } catch (const EZelError&) {
                return false;
            }
        };
    }
}

void TEngineScript::AttachPageListener(std::function<void(const std::string& utf8)> listener) {
    if (!listener) return;
    messageServices_->pageFinished = [listener = std::move(listener)](const std::string& sjis) {
        listener(SjisToUtf8(sjis));
    };
}

TEngineScript::~TEngineScript() {
    if (sound_ && isGameScript_) sound_->Voice().SetNoWait(nullptr);
    if (records_) records_->SaveSystemData(TZelRecords::kSystemDataName);
}

// Only an engine reset resets the game script: the message log starts empty then.
void TEngineScript::ResetScript() {
    script_->ResetScript();
    if (isGameScript_) logData_->Clear();
}

bool TEngineScript::ExecuteLine(const std::string& text) { return script_->ExecuteLine(text); }

void TEngineScript::RunFrame(int32_t elapsedMs, bool processInput) {
    // The player's message window opacity, as the settings hold it now (the
    // configuration changes it while the game runs).
    resources_->messageOpacity = std::clamp(ActiveSettings().MessageAlpha, 0, 255);
    script_->RunFrame(elapsedMs, processInput);
    records_->Advance(elapsedMs);
}

void TEngineScript::Draw(bool interlaced, bool overlays, int32_t zLimit) {
    if (IScriptDisplay* d = script_->Services().display) d->Draw(interlaced, overlays, zLimit);
}

void TEngineScript::ShowFrame(bool force, bool interlaced) {
    if (display_) screen_->Graphic().Present(*display_, force, interlaced);
}

// The built-in screens draw into the cell drawer's frame themselves.
void TEngineScript::ShowCells(bool force, bool interlaced) {
    if (display_) screen_->Graphic().Cells().PresentBands(*display_, force, interlaced);
}

void TEngineScript::RememberResources() {
    if (auto* objects = dynamic_cast<TZelObjectManager*>(&script_->Objects())) objects->RememberAll();
}

void TEngineScript::RestoreResources() {
    if (auto* objects = dynamic_cast<TZelObjectManager*>(&script_->Objects())) objects->RestoreAll();
}

void TEngineScript::InvalidateCells() {
    if (IScriptDisplay* d = script_->Services().display) d->InvalidateCells();
}

void TEngineScript::RefreshCells() { screen_->InvalidateCells(); }

void TEngineScript::ToggleFrameParity() { screen_->Graphic().Cells().ToggleFrameParity(); }

void TEngineScript::SetPlayMode(int32_t mode) { script_->SetPlayMode(mode); }

int32_t TEngineScript::GetPlayMode() const { return script_->State().playMode; }

void TEngineScript::SkipTimeOnce() { script_->SkipTimeOnce(); }

bool TEngineScript::Save(const std::string& file, bool packed) { return records_->SaveGame(file, packed); }

bool TEngineScript::Load(const std::string& file) { return records_->LoadGame(file); }

int32_t TEngineScript::Request() const { return script_->State().request; }

std::string TEngineScript::RequestArgument() const { return script_->State().requestArgument; }

void TEngineScript::SetAfterLoadLabel(const std::string& label) { script_->State().afterLoadLabel = label; }

bool TEngineScript::NoWait() const { return script_->State().noWait; }

bool TEngineScript::IsLocked(ScriptLock lock) const {
    const uint32_t bit = lock == ScriptLock::View ? kLockView : lock == ScriptLock::Auto ? kLockAuto : kLockSkip;
    return (script_->State().lockWord & bit) != 0;
}

bool TEngineScript::InButtonWait() const { return script_->Thread().Top()->waitState == wsButton; }
int64_t TEngineScript::MsToTimedWaitEnd() const { return script_->MsToTimedWaitEnd(); }
bool TEngineScript::WaitsOnSound() const { return script_->WaitsOnSound(); }

bool TEngineScript::HasReadTextToSkip() const { return script_->CanLogSkip(); }
bool TEngineScript::CanSceneReturn() const { return script_->SceneReturnPossible(); }
void TEngineScript::SceneReturn() { script_->SceneReturn(); }

std::optional<std::string> TEngineScript::CaptureScreenBmp() {
    TMemoryStream bmp;
    if (!screen_->Graphic().SaveScreenBmp(bmp)) return std::nullopt;
    return bmp.ToString();
}

std::array<uint64_t, 2> TEngineScript::CacheBudgets() const {
    return {resources_->images.Budget(), resources_->waves.Budget()};
}

void TEngineScript::SetCacheBudgets(std::optional<uint64_t> images, std::optional<uint64_t> sounds) {
    if (images) resources_->images.SetBudget(*images);
    if (sounds) resources_->waves.SetBudget(*sounds);
}

void TEngineScript::SetMessageOpacity(int32_t alpha) { resources_->messageOpacity = std::clamp(alpha, 0, 255); }

bool TEngineScript::VariableIsOne(const std::string& name) {
    TZelCalculation& calc = script_->Calc();
    const bool reporting = calc.ReportErrors();
    calc.SetReportErrors(false);
    const TReturnValue v = calc.Evaluate(name, script_->Level());
    calc.SetReportErrors(reporting);
    return v.Kind == rkInteger && v.IntValue == 1;
}

TZelScript* ScriptOf(IEngineScript* script) {
    auto* s = dynamic_cast<TEngineScript*>(script);
    return s ? &s->Script() : nullptr;
}

}  // namespace zel
