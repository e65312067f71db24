/*
 * Runs the engine's frame loop over a game script and a system script, switching between play, the
 * system menu, the log, save and load, configuration, confirmations and an error screen. Setup
 * takes the devices, screens and hooks and builds both scripts; Start applies settings, resets and
 * starts the game, and the host then calls Tick repeatedly. Tick decides whether a frame is due,
 * sleeping or waiting on window events when it is not. When one is due it dispatches on mode_, and
 * a handler changes mode through SetMode. Scripts also ask for things through requests, which
 * CarryOutRequest turns into mode changes, saves, loads or resets. The object also serves "$$$"
 * pseudo-files to storage: screenshots of either script, save thumbnails and files imported from
 * disk.
 */
#include "shell/ZelSystemLib.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/AtomicFile.h"
#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "platform/Clock.h"
#include "platform/Devices.h"
#include "platform/Dialogs.h"
#include "platform/Window.h"
#include "records/SaveFiles.h"
#include "screens/MenuResults.h"
#include "shell/ApplySettings.h"
#include "shell/SystemConfigLib.h"

namespace zel {

namespace {

// Comma-separated field i of text (0-based), or nullopt.
std::optional<std::string> Field(const std::string& text, size_t index) {
    // Walks field by field: for "a,b,c" and index 1, the first comma (at 1) moves start to 2, then
    // field 1 is the one character before the comma at 3, "b". "a" with index 1 gives nullopt, and
    // "a," with index 1 gives an empty string.
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        const size_t comma = text.find(',', start);
        if (i == index) return text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) return std::nullopt;
        start = comma + 1;
    }
}

// Only the last dot counts: "save.svd.bmp" becomes "save.svd", and a name with no dot comes back
// whole.
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The disk path of a "$$$fileimport" field: Shift-JIS with "\" or "/"
// between folders, as UTF-8 with "/".
std::string ImportDiskPath(const std::string& field) {
    // Steps one Shift-JIS character at a time, so a backslash becomes "/" only when it is a
    // one-byte character. A two-byte character whose second byte has the backslash's value stays
    // intact.
    std::string out;
    for (size_t i = 0; i < field.size();) {
        const size_t n = CharLen(field, i);
        out.append(field, i, n);
        if (n == 1 && out.back() == '\\') out.back() = '/';
        i += n;
    }
    return SjisToUtf8(out);
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A save name taken from data must be a bare file name inside "SaveData".
bool IsBareFileName(const std::string& name) {
    // Rejects "/", "\" and ":" only as one-byte characters, stepping by character so the trail
    // bytes of two-byte Shift-JIS characters are not mistaken for them.
    if (name.empty() || name == "." || name == "..") return false;
    for (size_t i = 0; i < name.size(); i = NextCharPos(name, i))
        if (CharLen(name, i) == 1 && (name[i] == '/' || name[i] == '\\' || name[i] == ':')) return false;
    return true;
}

}  // namespace

// storage may be null: then no pseudo-files, table loading, font applying, save-data checks or
// archive checksum settings are set up.
TZelSystem::TZelSystem(IClock& clock, IDialogHost& dialogs, IGameStorage* storage, std::string saveFolder)
    : clock_(clock), dialogs_(dialogs), storage_(storage), saveFolder_(std::move(saveFolder)) {}

TZelSystem::~TZelSystem() {
    // Destruction order of the engine: sound pauses first, the screens go,
    // then the game script (which writes the system data), the system script,
    // the player and the devices' users.
    if (sound_) sound_->PauseAll();
    // Resetting here, not in member order, makes the game script go before the system script,
    // which is created with a pointer to it.
    menu_.reset();
    logScreen_.reset();
    config_.reset();
    fileSelect_.reset();
    game_.reset();
    system_.reset();
    movie_.reset();
    sound_.reset();
    input_.reset();
    logData_.reset();
    savedMovie_.reset();
    // The display and storage callbacks capture this, so they are cleared before the object is
    // gone.
    if (platform_.display) {
        platform_.display->beforeReset = nullptr;
        platform_.display->afterReset = nullptr;
    }
    if (storage_) storage_->SetPseudoFileHooks(nullptr, nullptr);
}

// A description already in reportedMissing_ is not reported again, so a missing screen that is
// asked for every frame logs one error.
void TZelSystem::Missing(const char* what) {
    if (std::find(reportedMissing_.begin(), reportedMissing_.end(), what) != reportedMissing_.end()) return;
    reportedMissing_.emplace_back(what);
    ReportError(std::string(what) + " is not available in this build");
}

// Returns false when no makeScript hook is given or either script fails to build. In that case the
// storage hooks are already installed, but the display callbacks are not set and initialised_
// stays as it was.
bool TZelSystem::Setup(const TPlatform& platform, TZelSystemParts parts) {
    platform_ = platform;
    if (storage_) {
        // Installed before the tables load and the scripts are built, so anything they read
        // through storage can already see the pseudo-files.
        storage_->SetPseudoFileHooks([this](const std::string& n) { return PseudoFileExists(n); },
                                     [this](const std::string& n) { return OpenPseudoFile(n); });
        if (parts.loadTables) parts.loadTables(*storage_);
        applySettings_ = std::move(parts.applySettings);
    }
    sound_ = std::move(parts.sound);
    input_ = std::move(parts.input);
    movie_ = std::move(parts.movie);
    logData_ = std::move(parts.logData);
    menu_ = std::move(parts.menu);
    logScreen_ = std::move(parts.logScreen);
    fileSelect_ = std::move(parts.fileSelect);
    config_ = std::move(parts.config);
    // The remaining hooks (makeScript, paintErrorScreen, quickLoadDialog, saveThumbnailBmp) are
    // kept here. The parts moved out above are left moved-from in this copy.
    hooks_ = std::move(parts);
    if (!hooks_.makeScript) return false;
    // The game script is built first with no partner, and the system script is then given the game
    // script.
    game_ = hooks_.makeScript(*this, nullptr);
    if (!game_) return false;
    system_ = hooks_.makeScript(*this, game_.get());
    if (!system_) return false;
    if (platform_.display) {
        platform_.display->beforeReset = [this] { BeforeDisplayReset(); };
        platform_.display->afterReset = [this] { AfterDisplayReset(); };
    }
    // colorMode_ starts from the settings and is later changed only when ApplyAllSettings resets
    // the display.
    colorMode_ = ActiveSettings().ColorMode;
    SetMode(SystemMode::Idle, 0);
    active_ = true;
    captionAcc_ = 0;
    avgWork_ = 0;
    initialised_ = true;
    return true;
}

void TZelSystem::Start() {
    // Settings go first so the reset and the start-up script run with the configured display,
    // volumes and fonts.
    ApplyAllSettings();
    if (input_) input_->SetCursorHideDelay(0);
    Reset();
    if (game_) game_->ExecuteLine("\\go,@@top,StartUp.s");
    // The first frame is due at once and counts one frame interval, so the
    // window's first picture is not held back by a whole interval.
    const uint64_t now = clock_.NowMs();
    const uint64_t interval = static_cast<uint64_t>(1000 / std::max<int32_t>(ActiveSettings().FPSLimit, 10));
    // Worked through: with FPSLimit 60 the interval is 16 ms, and lastFrameTime_ becomes now - 17.
    // MsToNextFrame then gives 16 + (now - 17) - now = -1, so the first Tick runs a frame.
    lastFrameTime_ = now > interval ? now - interval - 1 : 0;
}

// The system script is current only in SystemScript mode; every other mode, Idle and the dialogs
// included, works on the game script.
IEngineScript* TZelSystem::CurrentScript() const {
    return mode_ == SystemMode::SystemScript ? system_.get() : game_.get();
}

bool TZelSystem::MoviePlaying() const { return movie_ && movie_->State() == 2; }

// Pausing or resuming only on a real change keeps the sound calls balanced. Clearing stillMs_
// makes the loop pace at full rate again after a focus change.
void TZelSystem::SetActive(bool active) {
    if (active == active_) return;
    if (sound_) {
        if (active) sound_->ResumeAll();
        else sound_->PauseAll();
    }
    active_ = active;
    stillMs_ = 0;
}

// framesInMode_ goes to 0, and Tick adds one after the handler, so a screen's handler sees 1 on
// the first frame after the mode was set and opens the screen then.
void TZelSystem::SetMode(SystemMode mode, int32_t argument) {
    // Config mode entered again (or left by a reset) opens the dialog afresh.
    configOpen_ = false;
    mode_ = mode;
    modeArg_ = argument;
    framesInMode_ = 0;
    stillMs_ = 0;
}

// The current script is put back to normal play before the mode switch, while CurrentScript still
// names it.
bool TZelSystem::RunSystemScript(const std::string& label) {
    if (label.empty() || !system_) return false;
    if (IEngineScript* cur = CurrentScript()) cur->SetPlayMode(PlayMode::Normal);
    SetMode(SystemMode::SystemScript, 0);
    system_->ResetScript();
    system_->ExecuteLine("\\go," + label + ",SysStartUp.s");
    system_->InvalidateCells();
    return true;
}

// Only an open config dialog is cancelled. The settings are then applied again so live changes
// made in the dialog are replaced by the stored settings.
bool TZelSystem::CancelConfig() {
    if (mode_ != SystemMode::Config || !configOpen_ || !config_) return false;
    config_->Cancel();
    configOpen_ = false;
    ApplyAllSettings();
    SetMode(SystemMode::Game);
    return true;
}

// A label and file, both non-empty, restart the game script there; otherwise it restarts at
// @@reset in startup.s. Any open config dialog is cancelled first, so its live changes do not
// survive the reset.
void TZelSystem::Reset(const std::string& label, const std::string& file) {
    CancelConfig();
    SetActive(true);
    // The flag goes with the list: an error of the frame that asked for the
    // reset would otherwise bring back an error screen with nothing on it.
    ClearErrors();
    SetErrorFlag(false);
    if (system_) system_->ResetScript();
    if (game_) game_->ResetScript();
    if (logData_) logData_->Clear();
    if (menu_) menu_->Reset();
    if (fileSelect_) fileSelect_->Reset();
    if (logScreen_) logScreen_->Reset();
    if (sound_) sound_->StopAll();
    if (movie_) movie_->Stop();
    SetMode(SystemMode::Game, 0);
    if (game_) {
        if (!label.empty() && !file.empty()) game_->ExecuteLine("\\go," + label + "," + file);
        else game_->ExecuteLine("\\go,@@reset,startup.s");
    }
    // errorScreen_ is cleared last, after every script and screen has been reset.
    errorScreen_ = 0;
}

namespace {
// A picture that has stayed as it was for a second, with no event from the
// window meanwhile, is still: its frames come at most five a second until
// the window has an event (which wakes the loop at once) or a frame changes
// the picture. Every timer still counts real milliseconds: a wait of the
// script on its clock ends in its own frame, and one on a sound keeps the
// frame limit; any other timer is at most a still frame late.
constexpr int64_t kStillAfterMs = 1000;
constexpr int64_t kStillFrameMs = 200;
}  // namespace

// All conditions must hold. Any window event since the last frame, a fixed step, or a game script
// in its no-wait state keeps pacing at the normal frame rate.
bool TZelSystem::Still() const {
    return stillPacing_ && fixedStep_ <= 0 && stillMs_ >= kStillAfterMs && platform_.window &&
           platform_.window->EventCount() == eventsAtFrame_ && !(game_ && game_->NoWait());
}

// Called at the end of each frame that ran, with the frame's elapsed time. It records the window
// event and display change counters that Still and the next frame compare against.
void TZelSystem::NoteStillness(int32_t elapsed) {
    const uint64_t events = platform_.window ? platform_.window->EventCount() : 0;
    const uint64_t changes = platform_.display ? platform_.display->ChangeCount() : 0;
    const IEngineScript* script = CurrentScript();
    // A wait on a sound ends with it, which no clock foretells: every frame counts.
    bool still = events == eventsAtFrame_ && changes == changesAtFrame_ && errorScreen_ != 3 && !MoviePlaying() &&
                 !(script && script->WaitsOnSound());
    // Only play, the system script and the screen modes can turn still. The confirmations,
    // configuration, exit and idle modes never do.
    switch (mode_) {
        case SystemMode::Game:
        case SystemMode::SystemScript:
        case SystemMode::Menu:
        case SystemMode::Log:
        case SystemMode::SaveSelect:
        case SystemMode::LoadSelect: break;
        default: still = false;
    }
    // stillMs_ is capped at kStillAfterMs, so reaching one second of unchanged frames is enough
    // and any change starts the count again from 0.
    stillMs_ = still ? std::min<int64_t>(stillMs_ + elapsed, kStillAfterMs) : 0;
    // The previous frame's wait is kept so MsToNextFrame can tell a long timed wait from a loop
    // that waits a frame or less every frame. A frame with no script stores -1.
    lastWaitEnd_ = waitEnd_;
    waitEnd_ = script ? script->MsToTimedWaitEnd() : -1;
    eventsAtFrame_ = events;
    changesAtFrame_ = changes;
}

// Returns the milliseconds until the next frame is due; zero or less means due now. A fixed step
// or a wake from WaitForEvents gives -1, so the frame runs at once.
int64_t TZelSystem::MsToNextFrame() {
    if (fixedStep_ > 0 || woken_) return -1;
    const bool noWait = game_ && game_->NoWait();
    // A no-wait game runs frames back to back. Otherwise FPSLimit is floored at 10, so the
    // interval is at most 100 ms.
    int64_t interval = noWait ? 0 : 1000 / std::max<int32_t>(ActiveSettings().FPSLimit, 10);
    if (Still()) {
        // A clock wait of the script ends in its own frame, not a still one
        // late. A wait of no more than a frame that follows another such
        // (a loop that polls every frame) is no time to keep.
        const bool timed = waitEnd_ > interval || (waitEnd_ >= 0 && lastWaitEnd_ > interval);
        // With a 16 ms interval, a 500 ms wait gives max(16, min(500, 200)) = 200 ms, and a 50 ms
        // wait gives 50. A 10 ms wait after another 10 ms wait is not timed and gives 200, while a
        // 10 ms wait after a 500 ms one gives 16.
        interval = std::max(interval, timed ? std::min(waitEnd_, kStillFrameMs) : kStillFrameMs);
    }
    return interval + static_cast<int64_t>(lastFrameTime_) - static_cast<int64_t>(clock_.NowMs());
}

// Returns 0 when no frame ran, otherwise the mode after the frame's handler as a byte. ranFrame_
// says which happened.
uint8_t TZelSystem::Tick() {
    ranFrame_ = false;
    const uint64_t now = clock_.NowMs();
    const TSystemData& cfg = ActiveSettings();
    // Called on every Tick: its -1 for a fixed step or a wake skips both waits below.
    const int64_t due = MsToNextFrame();
    if (due >= 0) {
        if (Still()) {
            // A still picture waits on the window, in one wait to the
            // frame, so input is seen as soon as it comes: a wake runs the
            // next frame at once. A window that cannot wait so paces as
            // usual, reading its input at every frame.
            const int woke = platform_.window->WaitForEvents(static_cast<uint32_t>(due + 1));
            // A negative result means the window cannot wait. Clearing stillMs_ keeps Still false
            // until another full second of unchanged frames.
            if (woke < 0) stillMs_ = 0;
            // The wake is remembered so the next Tick's MsToNextFrame returns -1 and the frame
            // runs without a further wait.
            woken_ = woke > 0;
            return 0;
        }
        // One sleep to just past the frame (at most 97 ms at a time): the
        // host's sleep keeps to the millisecond, so nothing is left to spin
        // away and a game wakes once a frame, not twice.
        clock_.SleepMs(static_cast<uint32_t>(std::min<int64_t>(due + 1, 97)));
        // Returning without a frame leaves lastFrameTime_ alone, so the next call measures the
        // whole time since the last frame.
        return 0;
    }
    // Elapsed is clamped to 1..5000 ms, so a long stall (a modal dialog, a debugger) counts as at
    // most five seconds. A fixed step uses its own value with the same upper cap.
    const int32_t elapsed = fixedStep_ > 0
                                ? std::min<int32_t>(fixedStep_, 5000)
                                : static_cast<int32_t>(std::clamp<int64_t>(
                                      static_cast<int64_t>(now) - static_cast<int64_t>(lastFrameTime_), 1, 5000));
    lastFrameTime_ = now;
    woken_ = false;
    const uint64_t frameStart = now;
    // An error raised since the last frame switches to the error screen before any handler runs.
    if (ErrorFlag()) errorScreen_ = 3;
    const bool windowActive = platform_.window && platform_.window->IsActive();
    // lastFrameTime_ is already set, so the skipped time is not counted later. Config and the
    // error screen only run while the window has focus; any other mode keeps running unfocused
    // unless the system is inactive.
    if ((mode_ == SystemMode::Config || errorScreen_ == 3) && !windowActive) return 0;
    // Inactive means SetActive(false): frames stop until SetActive(true) or a Reset.
    if (!active_) return 0;
    ranFrame_ = true;
    // Interlaced drawing alternates the rows it draws every frame.
    for (IEngineScript* s : {game_.get(), system_.get()})
        if (s) s->ToggleFrameParity();
    // The video shows the picture due now, and says whether it has ended
    // before the script asks.
    if (movie_) movie_->Update();
    // The handler may change mode_ or raise an error. The error screen drawing below sees the
    // result in the same frame.
    RunModeHandler(elapsed);
    if (errorScreen_ == 3) {
        PollInput();
        // A video would cover the error list: it stops and its window goes.
        if (movie_) movie_->Stop();
        // The time spent on the error screen is not counted: the same clock as above.
        lastFrameTime_ = clock_.NowMs();
        // The script's picture is drawn whole and presented before the error list is painted over
        // it.
        if (IEngineScript* s = CurrentScript()) s->Draw(cfg.Interlace == 1, true, 0xFFFF);
        Present(false);
        SetErrorFlag(false);
        if (hooks_.paintErrorScreen) {
            const auto& all = ErrorLines();
            // The error screen shows at most the first 31 error lines.
            std::vector<std::string> lines(all.begin(),
                                           all.begin() + static_cast<ptrdiff_t>(std::min<size_t>(all.size(), 31)));
            hooks_.paintErrorScreen(lines);
        }
    }
    // Noted after the handler, so this frame's events, display changes and the script's wait
    // decide whether the next frame may turn still.
    NoteStillness(elapsed);
    const uint8_t result = static_cast<uint8_t>(mode_);
    // Counted after the handler, so the handler of the frame that set a mode sees 0 and the next
    // frame sees 1.
    ++framesInMode_;
    const uint64_t after = clock_.NowMs();
    UpdateCaption(elapsed, after > frameStart ? after - frameStart : 0);
    return result;
}

// workMs is the time this frame spent in Tick after it was due. It is capped at 5000 like elapsed.
void TZelSystem::UpdateCaption(int32_t elapsed, uint64_t workMs) {
    const int32_t work = static_cast<int32_t>(std::min<uint64_t>(workMs, 5000));
    // avgWork_ halves the old value each frame: an average of 10 and a frame of 20 give 15, so
    // recent frames weigh most.
    avgWork_ = (avgWork_ + work) / 2;
    captionAcc_ += elapsed;
    // The caption changes only once more than a second of frame time has built up.
    if (captionAcc_ <= 1000) return;
    const TSystemData& cfg = ActiveSettings();
    // The rate comes from the last frame alone and is capped at the limit: a 20 ms frame with
    // FPSLimit 60 shows 50.
    const int32_t fps = std::min<int32_t>(cfg.FPSLimit, 1000 / std::max<int32_t>(elapsed, 1));
    // The work share of the frame budget; a limit of 0 or above 1000 has no budget: shown as 0.
    const int32_t budget = cfg.FPSLimit > 0 ? 1000 / cfg.FPSLimit : 0;
    // With FPSLimit 60 the budget is 16 ms, and an average of 8 ms shows 50; the share is capped
    // at 100.
    const int32_t cpu = budget > 0 ? std::min<int32_t>(static_cast<int32_t>(int64_t{avgWork_} * 100 / budget), 100) : 0;
    // The three placeholders are replaced without regard to case. After each update the work
    // average restarts from the last frame.
    std::string caption = cfg.FormCaption;
    caption = ReplaceNoCase(caption, "%%%fps", std::to_string(fps));
    caption = ReplaceNoCase(caption, "%%%limit", std::to_string(cfg.FPSLimit));
    caption = ReplaceNoCase(caption, "%%%cpu", std::to_string(cpu));
    if (platform_.window) platform_.window->SetCaption(caption);
    captionAcc_ = 0;
    avgWork_ = work;
}

// A delay of 0 is passed whenever a dialog or screen takes input.
void TZelSystem::ClearCursorHide() {
    if (input_) input_->SetCursorHideDelay(0);
}

void TZelSystem::PollInput() {
    if (input_) input_->Update();
}

// For the host to call after a modal dialog: the dialog's time is not counted as frame time,
// pacing is normal again, and input state held from before is dropped.
void TZelSystem::DialogClosed() {
    lastFrameTime_ = clock_.NowMs();
    stillMs_ = 0;
    if (input_) input_->Reset();
}

// Any skip, auto or view play mode is cancelled when a screen opens. lastFrameTime_ is restarted
// so the time taken opening it is not counted.
void TZelSystem::OnEntry() {
    if (game_) game_->SetPlayMode(PlayMode::Normal);
    lastFrameTime_ = clock_.NowMs();
}

// Dispatches the frame by mode_. The confirmation dialogs are modal, so they block inside this
// call until answered.
void TZelSystem::RunModeHandler(int32_t elapsed) {
    switch (mode_) {
        case SystemMode::ExitConfirm: {
            ClearCursorHide();
            Present(true);
            const TMessageTable& m = Messages();
            // The picture is presented first so the dialog sits over the current screen. Only a
            // result of 1 confirms; any other answer returns to the game.
            const int yes = dialogs_.Confirm(m.Text("EXIT_Text"), m.Text("EXIT_Yes"), m.Text("EXIT_no"));
            lastFrameTime_ = clock_.NowMs();
            SetMode(yes == 1 ? SystemMode::Exit : SystemMode::Game);
            break;
        }
        case SystemMode::Exit:
            ClearCursorHide();
            if (game_) game_->SetPlayMode(PlayMode::Normal);
            SetMode(SystemMode::Idle);
            break;
        case SystemMode::ResetConfirm: {
            ClearCursorHide();
            Present(true);
            const TMessageTable& m = Messages();
            const int yes = dialogs_.Confirm(m.Text("RESET_Text"), m.Text("RESET_Yes"), m.Text("RESET_no"));
            lastFrameTime_ = clock_.NowMs();
            if (yes == 1) Reset();
            SetMode(SystemMode::Game);
            break;
        }
        case SystemMode::Game:
        case SystemMode::SystemScript: ScriptFrame(elapsed); break;
        case SystemMode::Menu: MenuFrame(elapsed); break;
        case SystemMode::Log: LogFrame(elapsed); break;
        case SystemMode::SaveSelect: FileSelectFrame(elapsed, true); break;
        case SystemMode::LoadSelect: FileSelectFrame(elapsed, false); break;
        case SystemMode::Config: ConfigFrame(elapsed); break;
        case SystemMode::Idle: break;
    }
}

// Shared step for the menu, log and file screens. It returns nullopt when the screen is missing
// (and the mode is already back to Game), otherwise the screen's step result. The picture is
// presented only while the screen stays open.
std::optional<int32_t> TZelSystem::StepScreen(IScreen* screen, const char* what, bool save, int32_t elapsed) {
    ClearCursorHide();
    PollInput();
    if (!screen) {
        Missing(what);
        SetMode(SystemMode::Game);
        return std::nullopt;
    }
    // Opens on the first frame after the mode was set, with save telling the file screen which way
    // it works.
    if (framesInMode_ == 1) {
        OnEntry();
        screen->Open(save);
    }
    const int32_t step = screen->Step(elapsed);
    if (step == kScreenOpen) {
        screen->Draw();
        Present(false);
    }
    return step;
}

// A negative step means the menu closed without a choice; otherwise the low seven bits are the
// menu's result code.
void TZelSystem::MenuFrame(int32_t elapsed) {
    const std::optional<int32_t> step = StepScreen(menu_.get(), "the system menu", false, elapsed);
    if (!step || *step == kScreenOpen) return;
    // Closed without a result (-1), or the menu's result code.
    const MenuResult r = *step < 0 ? MenuResult::Cancel : static_cast<MenuResult>(*step & 0x7F);
    // Skip, auto and log-skip are refused while the game waits on a button or the matching lock is
    // on. View checks only its lock.
    const bool buttonWait = game_ && game_->InButtonWait();
    auto locked = [&](ScriptLock l) { return game_ && game_->IsLocked(l); };
    switch (r) {
        case MenuResult::Cancel: SetMode(SystemMode::Game); break;
        case MenuResult::Load: SetMode(SystemMode::LoadSelect); break;
        case MenuResult::Save: SetMode(SystemMode::SaveSelect); break;
        case MenuResult::Log: SetMode(SystemMode::Log); break;
        case MenuResult::View:
            if (!locked(ScriptLock::View) && game_) game_->SetPlayMode(PlayMode::View);
            SetMode(SystemMode::Game);
            break;
        case MenuResult::Skip:
            if (!buttonWait && !locked(ScriptLock::Skip) && game_) game_->SetPlayMode(PlayMode::Skip);
            SetMode(SystemMode::Game);
            break;
        case MenuResult::Auto:
            if (!buttonWait && !locked(ScriptLock::Auto) && game_) game_->SetPlayMode(PlayMode::Auto);
            SetMode(SystemMode::Game);
            break;
        case MenuResult::LogSkip:
            if (!buttonWait && !locked(ScriptLock::Skip) && game_ && game_->HasReadTextToSkip())
                game_->SetPlayMode(PlayMode::LogSkip);
            SetMode(SystemMode::Game);
            break;
        case MenuResult::Screen:
            ToggleScreen();
            SetMode(SystemMode::Game);
            break;
        case MenuResult::Config: SetMode(SystemMode::Config, -1); break;
        case MenuResult::Exit: SetMode(SystemMode::ExitConfirm); break;
        case MenuResult::Reset: SetMode(SystemMode::ResetConfirm); break;
        case MenuResult::QuickSave:
            QuickSave();
            SetMode(SystemMode::Game);
            break;
        case MenuResult::QuickLoad:
            QuickLoad();
            SetMode(SystemMode::Game);
            break;
        case MenuResult::SelectLoad:
            SelectionLoad();
            SetMode(SystemMode::Game);
            break;
        case MenuResult::SceneReturn:
            if (game_ && game_->CanSceneReturn()) DoSceneReturn();
            SetMode(SystemMode::Game);
            break;
        default:
            SetMode(SystemMode::Game);
            if (game_) game_->SkipTimeOnce();
            break;
    }
    // Every case leaves Menu mode, so the menu is closed on any result. menu_ is not null here,
    // since StepScreen returned a step.
    if (mode_ != SystemMode::Menu) menu_->Close();
}

// On close the game's picture is presented at once and the game skips time once before returning
// to play.
void TZelSystem::LogFrame(int32_t elapsed) {
    const std::optional<int32_t> step = StepScreen(logScreen_.get(), "the message log screen", false, elapsed);
    if (!step || *step == kScreenOpen) return;
    SetMode(SystemMode::Game);
    Present(true);
    logScreen_->Close();
    if (game_) game_->SkipTimeOnce();
}

// The dialog is stepped a frame at a time over the frozen game screen: the
// game script is at rest, the dialog reads the run's input and draws itself.
void TZelSystem::ConfigFrame(int32_t elapsed) {
    // Unlike StepScreen, the picture is presented before the dialog opens, and configOpen_ stops a
    // second open in the same mode.
    ClearCursorHide();
    if (!config_) {
        Missing("the configuration dialog");
        SetMode(SystemMode::Game);
        return;
    }
    PollInput();
    // modeArg_ is -1 from the menu and the plain config request, 1 for the volume request and 2
    // for the voice request.
    if (framesInMode_ <= 1 && !configOpen_) {
        Present(true);
        OnEntry();
        // The dialog calls back with what = 1 for volumes and 2 for message opacity, so those
        // changes show while it is still open.
        config_->Open(modeArg_, [this](int32_t what) { ApplyLive(what); });
        configOpen_ = true;
    }
    // Once the dialog is no longer open, every setting is applied again and play resumes.
    if (config_->Step(elapsed) == kScreenOpen) return;
    configOpen_ = false;
    ApplyAllSettings();
    SetMode(SystemMode::Game);
    Present(true);
}

// Plans a full apply from the current settings but carries out only the part named by what; any
// other value changes nothing.
void TZelSystem::ApplyLive(int32_t what) {
    const TSystemData& cfg = ActiveSettings();
    TAppliedState now;
    if (sound_) now.groupLevels = sound_->GroupLevels();
    const TApplyEffects fx = PlanApplyAll(now, cfg);
    if (what == 1 && sound_ && fx.setVolumes) sound_->SetGroupLevels(fx.groupLevels);
    if (what == 2 && game_) game_->SetMessageOpacity(fx.messageAlpha);
}

// Compares what is in effect now with the settings, through PlanApplyAll, and carries out only the
// effects it plans, in the numbered order below.
void TZelSystem::ApplyAllSettings() {
    const TSystemData& cfg = ActiveSettings();
    IDisplayDevice* display = platform_.display;
    const bool displayReady = display && display->IsInitialized();
    TAppliedState now;
    // Before the display is ready its state is taken from the settings, so no full-screen toggle
    // is planned; the display steps below also need it ready.
    now.fullScreen = displayReady ? display->IsFullScreen() : cfg.FullScreen == 1;
    // The colour mode last applied, not the setting, so a changed setting reads as a difference to
    // apply.
    now.colorMode = colorMode_;
    if (sound_) now.groupLevels = sound_->GroupLevels();
    if (game_) {
        const std::array<uint64_t, 2> budgets = game_->CacheBudgets();
        now.imageBudget = budgets[0];
        now.waveBudget = budgets[1];
    }
    const TApplyEffects fx = PlanApplyAll(now, cfg);
    // 1. The display: full screen as the setting says, in its colour mode.
    if (fx.resetDisplay && displayReady) {
        display->SetHighColour(fx.colorMode != 0);
        colorMode_ = fx.colorMode;
        // The colour depth is set before the toggle, so the toggle works in the new mode.
        if (fx.fullScreen != display->IsFullScreen()) ToggleScreen();
    }
    // 2. The volume groups.
    if (sound_) {
        sound_->ApplySettings();
        if (fx.setVolumes) sound_->SetGroupLevels(fx.groupLevels);
    }
    // 3. The fonts.
    if (fx.reloadFonts && applySettings_ && storage_) applySettings_(*storage_);
    // 4, 5. The message window opacity and the cache budgets.
    if (game_) {
        // The opacity is set on every apply; the cache budgets only when the plan says they
        // differ, and a budget not planned passes nullopt.
        game_->SetMessageOpacity(fx.messageAlpha);
        if (fx.setImageBudget || fx.setWaveBudget)
            game_->SetCacheBudgets(fx.setImageBudget ? std::optional<uint64_t>(fx.imageBudget) : std::nullopt,
                                   fx.setWaveBudget ? std::optional<uint64_t>(fx.waveBudget) : std::nullopt);
    }
    // 6. Archive checksums (the failure handler of start-up stays).
    if (storage_) storage_->SetPackChecksumCheck(fx.crcCheck, nullptr);
}

// Also used on names chosen by file screens and scripts: any name with a path separator or colon
// is treated as missing.
bool TZelSystem::SaveFileExists(const std::string& name) const {
    return IsBareFileName(name) && zel::SaveFileExists(saveFolder_, name);
}

// A negative step is a cancel. Any other step carries the chosen file and label, and the label
// decides whether it saves or loads.
void TZelSystem::FileSelectFrame(int32_t elapsed, bool save) {
    const std::optional<int32_t> step = StepScreen(fileSelect_.get(), "the save and load screen", save, elapsed);
    if (!step || *step == kScreenOpen) return;
    // Cancel presents the game's picture at once before closing the screen.
    if (*step < 0) {
        SetMode(SystemMode::Game);
        Present(true);
        fileSelect_->Close();
    } else {
        const std::string file = fileSelect_->ChosenFile();
        // Quick load is offered on the save screen too: the label says which it is.
        const std::string label = fileSelect_->ChosenLabel();
        // The quick-load and quick-save labels take priority over the screen's direction, so one
        // screen can do both.
        if (label == "*OnLoad" || label == "*OnQuickLoad") save = false;
        if (label == "*OnSave" || label == "*OnQuickSave") save = true;
        if (save) {
            if (game_ && game_->Save(file, true)) game_->SetAfterLoadLabel(fileSelect_->ChosenLabel());
        } else if (game_ && SaveFileExists(file)) {
            // A load is tried only for a save that exists under the bare-name rule. The after-load
            // label is set only when the save or load reports success.
            if (game_->Load(file)) game_->SetAfterLoadLabel(fileSelect_->ChosenLabel());
        }
        SetMode(SystemMode::Game);
    }
    // Whether the screen was cancelled, saved or loaded from, the game skips time once on its
    // return.
    if (game_) game_->SkipTimeOnce();
}

// Runs one frame of the current script, then presents it or carries out what the script asked for.
void TZelSystem::ScriptFrame(int32_t elapsed) {
    // During the error screen the script does not run; Tick draws and presents it there instead.
    if (errorScreen_ == 3) return;
    IEngineScript* s = CurrentScript();
    if (!s) return;
    // When the frame hook takes the frame, the script does not run and input is not polled; the
    // cells are refreshed and both after-frame calls are made.
    if (s->RunFrameHook()) {
        s->RefreshCells();
        s->CallAfterFrame(0);
        s->CallAfterFrame(1);
        return;
    }
    PollInput();
    s->RunFrame(elapsed, true);
    s->Draw(ActiveSettings().Interlace == 1, true, 0xFFFF);
    // A frame with a request is not presented here: the request decides what is shown next.
    const int32_t req = s->Request();
    if (req == SystemRequest::None) {
        Present(false);
        return;
    }
    // RequestArgument is read only when a request is pending.
    CarryOutRequest(*s, req, s->RequestArgument());
}

void TZelSystem::CarryOutRequest(IEngineScript& s, int32_t req, const std::string& arg) {
    // Any request except the three below, given a non-empty argument, runs the system script at
    // that label instead of its own action. A Menu request with a label therefore runs that label,
    // not the built-in menu.
    if (req != SystemRequest::ResetTo && req != SystemRequest::Custom && req != SystemRequest::SystemScriptEnd &&
        !arg.empty()) {
        RunSystemScript(arg);
        return;
    }
    switch (req) {
        case SystemRequest::Quit: SetMode(SystemMode::Exit); break;
        case SystemRequest::ExitConfirm: SetMode(SystemMode::ExitConfirm); break;
        case SystemRequest::Menu: SetMode(SystemMode::Menu); break;
        case SystemRequest::Log: SetMode(SystemMode::Log); break;
        case SystemRequest::Screen: ToggleScreen(); break;
        case SystemRequest::ApplyConfig: ApplyAllSettings(); break;
        case SystemRequest::ResetConfirm: SetMode(SystemMode::ResetConfirm); break;
        case SystemRequest::ResetTo: {
            // Exactly two fields reset to that label and file. "a" or "a,b,c" reset to the default
            // start.
            const auto f0 = Field(arg, 0), f1 = Field(arg, 1), f2 = Field(arg, 2);
            if (f0 && f1 && !f2) Reset(*f0, *f1);
            else Reset();
            break;
        }
        case SystemRequest::Save: SetMode(SystemMode::SaveSelect); break;
        case SystemRequest::Load: SetMode(SystemMode::LoadSelect); break;
        case SystemRequest::Config: SetMode(SystemMode::Config, -1); break;
        case SystemRequest::View:
        case SystemRequest::Auto:
        case SystemRequest::Skip:
        case SystemRequest::LogSkip:
            // Maps by offset: the request's distance from SystemRequest::View picks the play mode
            // the same distance from PlayMode::View, so the four requests and the four play modes
            // must stay in the same order.
            if (game_) game_->SetPlayMode(req - SystemRequest::View + PlayMode::View);
            SetMode(SystemMode::Game);
            break;
        case SystemRequest::QuickSave: QuickSave(); break;
        case SystemRequest::QuickLoad: QuickLoad(); break;
        case SystemRequest::SelectLoad: SelectionLoad(); break;
        case SystemRequest::ConfigVolume: SetMode(SystemMode::Config, 1); break;
        case SystemRequest::ConfigVoice: SetMode(SystemMode::Config, 2); break;
        case SystemRequest::SceneReturn:
            if (game_ && game_->CanSceneReturn()) DoSceneReturn();
            break;
        case SystemRequest::Custom:
            // Unlike RunSystemScript, an empty label is not refused here, and the mode switches
            // even with no system script.
            s.SetPlayMode(PlayMode::Normal);
            SetMode(SystemMode::SystemScript);
            if (system_) {
                system_->ResetScript();
                system_->ExecuteLine("\\go," + arg + ",SysStartUp.s");
                system_->InvalidateCells();
            }
            break;
        // Ends the system script and returns to the game. The game's cells are invalidated so its
        // whole picture is drawn again.
        case SystemRequest::SystemScriptEnd:
            if (system_) system_->ResetScript();
            if (game_) {
                game_->SetPlayMode(PlayMode::Normal);
                game_->InvalidateCells();
            }
            SetMode(SystemMode::Game);
            break;
        // Full screen is left before minimizing, so the window minimizes from windowed mode.
        case SystemRequest::Minimize:
            if (platform_.display && platform_.display->IsFullScreen()) ToggleScreen();
            if (platform_.window) platform_.window->Minimize();
            break;
        default: break;
    }
}

// Used by the menu, requests, settings and minimize alike; with no display it does nothing.
void TZelSystem::ToggleScreen() {
    if (platform_.display) platform_.display->ToggleFullScreen();
}

void TZelSystem::QuickSave() {
    if (!fileSelect_) {
        Missing("the save and load screen");
        return;
    }
    // No quick-save slots: quick save is unavailable.
    const std::string name = fileSelect_->QuickSaveFileName();
    // Even when nothing is saved, play resumes and the game skips time once.
    if (!name.empty() && game_ && game_->Save(name, true)) game_->SetAfterLoadLabel("*OnQuickSave");
    SetMode(SystemMode::Game);
    if (game_) game_->SkipTimeOnce();
}

void TZelSystem::QuickLoad() {
    if (!hooks_.quickLoadDialog) {
        Missing("the quick-load dialog");
        return;
    }
    // Modal: the dialog blocks until it returns a file, or an empty string when nothing was
    // chosen.
    const std::string file = hooks_.quickLoadDialog();
    // The time spent in the dialog is not counted as frame time.
    lastFrameTime_ = clock_.NowMs();
    if (!file.empty() && game_ && game_->Load(file)) game_->SetAfterLoadLabel("*OnQuickLoad");
    SetMode(SystemMode::Game);
    if (game_) game_->SkipTimeOnce();
}

void TZelSystem::SelectionLoad() {
    // Only the fixed save "SelectSaveData.svd" is used. Without it nothing is asked and the mode
    // stays as it was.
    if (!SaveFileExists("SelectSaveData.svd")) return;
    const TMessageTable& m = Messages();
    const int yes = dialogs_.Confirm(m.Text("SelectLoad_Text"), m.Text("SelectLoad_Yes"), m.Text("SelectLoad_no"));
    lastFrameTime_ = clock_.NowMs();
    if (yes != 1 || !game_) return;
    // The mode and labels change only when the load succeeds. A failed load or a refusal leaves
    // the caller to set the mode.
    if (game_->Load("SelectSaveData.svd")) {
        SetMode(SystemMode::Game);
        game_->SkipTimeOnce();
        game_->SetAfterLoadLabel("*OnSelectLoad");
    }
}

// Needs game_; both callers check it and CanSceneReturn first.
void TZelSystem::DoSceneReturn() {
    game_->SceneReturn();
    SetMode(SystemMode::Game);
    game_->SkipTimeOnce();
    game_->SetAfterLoadLabel("*OnSceneReturn");
}

// Shows the current script's picture. force asks for a whole, non-interlaced update, and nothing
// happens without an initialised display or a current script.
void TZelSystem::Present(bool force) {
    IDisplayDevice* display = platform_.display;
    IEngineScript* s = CurrentScript();
    if (!display || !display->IsInitialized() || !s) return;
    // While a video plays the game's picture stays as it was; only the video
    // window over it changes.
    if (MoviePlaying()) {
        // While a video plays, only the display's own Present runs; the script's picture is
        // neither redrawn nor shown.
        display->Present(force);
        return;
    }
    // Locking is a probe for a lost back buffer: success is undone at once, while failure means
    // the buffer must be restored.
    int pitch = 0;
    if (!display->Lock(&pitch)) {
        // A lost buffer is left until the window is active again, so nothing is presented
        // meanwhile.
        if (!platform_.window || !platform_.window->IsActive()) return;
        // A failed restore tells the user, logs the text and throws EFatal, which ends the frame's
        // work.
        if (!display->Restore()) {
            const TMessageTable& m = Messages();
            // A game whose message table lacks the text still says why it ends.
            std::string text = m.Text("BackBufferResetERROR");
            if (text.empty()) text = "BackBufferResetERROR: the screen could not be restored";
            dialogs_.Message(text, m.Text("OK"));
            ReportError(text);
            throw EFatal("BackBufferResetERROR");
        }
    } else {
        display->Unlock();
    }
    // Interlacing applies only to unforced updates.
    const bool interlaced = ActiveSettings().Interlace == 1 && !force;
    switch (mode_) {
        case SystemMode::Game:
        case SystemMode::SystemScript:
            // A frame hook refreshes the cells. An after-frame call of kind 1 then replaces the
            // normal show.
            if (s->RunFrameHook()) s->RefreshCells();
            if (s->HasAfterFrame(1)) {
                s->CallAfterFrame(1);
                return;
            }
            s->ShowFrame(force, interlaced);
            break;
        case SystemMode::Menu:
        case SystemMode::Log:
        case SystemMode::SaveSelect:
        // Over the menu, log and file screens only the script's cells are shown, not the whole
        // frame.
        case SystemMode::LoadSelect: s->ShowCells(force, interlaced); break;
        default: s->ShowFrame(force, interlaced); break;
    }
}

// Runs before the display resets: both scripts keep what they need and any video's state is saved
// to memory and stopped. AfterDisplayReset brings them back.
void TZelSystem::BeforeDisplayReset() {
    for (IEngineScript* s : {game_.get(), system_.get()})
        if (s) s->RememberResources();
    // State from an earlier reset is dropped, so only this reset's video state is kept.
    savedMovie_.reset();
    if (movie_) {
        savedMovie_ = std::make_unique<TMemoryStream>();
        movie_->SaveState(*savedMovie_);
        movie_->Stop();
    }
}

void TZelSystem::AfterDisplayReset() {
    if (savedMovie_ && movie_) {
        // The saved state is read from its start. A failed restore is logged rather than thrown,
        // so the scripts still get their resources back.
        savedMovie_->Rewind();
        movie_->Stop();
        try {
            movie_->LoadState(*savedMovie_);
        } catch (const EZelError& e) {
            ReportError(e.what());
        }
    }
    // The saved state is used at most once.
    savedMovie_.reset();
    for (IEngineScript* s : {game_.get(), system_.get()})
        if (s) s->RestoreResources();
}

// Draws the script with the asked-for layers and captures it as a bitmap, or nullopt with no
// script.
std::optional<std::string> TZelSystem::ThreadImage(IEngineScript* s, bool overlays, int32_t zLimit) {
    if (!s) return std::nullopt;
    const bool interlaced = false;
    s->Draw(interlaced, overlays, zLimit);
    auto bmp = s->CaptureScreenBmp();
    // A partial picture (no overlays or a z limit) is redrawn whole afterwards, so the screen is
    // not left showing the capture.
    if (!overlays || zLimit != 0xFFFF) s->Draw(interlaced, true, 0xFFFF);
    return bmp;
}

// Tells storage whether a "$$$" name can be served. Names are matched in lower case, but file
// names inside them keep their case.
bool TZelSystem::PseudoFileExists(const std::string& rawName) {
    const std::string name = AsciiLower(rawName);
    // Per script: ",0.bmp" and ",1.bmp" exactly, or any name starting with the prefix and "z",
    // whatever follows.
    for (const char* who : {"$$$gamethreadimage", "$$$systemthreadimage"}) {
        const std::string w(who);
        if (name == w + ",0.bmp" || name == w + ",1.bmp" || name.rfind(w + "z", 0) == 0) return true;
    }
    // "$$$SaveImage,Save01.svd.bmp" loses ".bmp", field 1 is "Save01.svd", and it exists when that
    // save exists. Here any extension is accepted; OpenPseudoFile needs ".bmp".
    if (name.find("$$$saveimage") != std::string::npos) {
        const auto f = Field(WithoutExtension(rawName), 1);
        return f && SaveFileExists(*f);
    }
    // The field is taken from the full raw name with no extension removed, then turned into a
    // UTF-8 disk path.
    if (name.find("$$$fileimport") != std::string::npos) {
        const auto f = Field(rawName, 1);
        return f && HostFileExists(ImportDiskPath(*f));
    }
    return false;
}

// Builds the content of a "$$$" name in memory, or returns null when it cannot. The names follow
// the same rules as PseudoFileExists.
std::unique_ptr<TMemoryStream> TZelSystem::OpenPseudoFile(const std::string& rawName) {
    const std::string name = AsciiLower(rawName);
    // A missing capture or thumbnail becomes a null stream.
    auto wrap = [](std::optional<std::string> bytes) -> std::unique_ptr<TMemoryStream> {
        if (!bytes) return nullptr;
        return std::make_unique<TMemoryStream>(*bytes);
    };
    // The ",0" and ",1" captures and the save thumbnails need a ".bmp" name; the "z" captures do
    // not.
    const bool isBmp = EndsWith(name, ".bmp");
    struct Who {
        const char* prefix;
        IEngineScript* script;
    } whos[] = {{"$$$gamethreadimage", game_.get()}, {"$$$systemthreadimage", system_.get()}};
    for (const Who& w : whos) {
        const std::string p(w.prefix);
        if (isBmp && name == p + ",0.bmp") return wrap(ThreadImage(w.script, true, 0xFFFF));
        if (isBmp && name == p + ",1.bmp") return wrap(ThreadImage(w.script, false, 0xFFFF));
        // "$$$gamethreadimagez,100.bmp" loses ".bmp", field 1 is "100", and the capture stops at z
        // 100 with overlays.
        if (name.rfind(p + "z", 0) == 0) {
            int32_t z = 65535;
            // With no field, a field starting with "$", a field that does not parse, or a value
            // outside int32, the limit stays 65535.
            if (const auto f = Field(WithoutExtension(name), 1)) {
                const auto v = ParseSettingInt(*f);
                if (v && !f->empty() && f->front() != '$' && *v >= INT32_MIN && *v <= INT32_MAX)
                    z = static_cast<int32_t>(*v);
            }
            return wrap(ThreadImage(w.script, true, z));
        }
    }
    // The save must exist under the bare-name rule before the hook gets its path inside
    // saveFolder_.
    if (isBmp && name.find("$$$saveimage") != std::string::npos) {
        const auto f = Field(WithoutExtension(rawName), 1);
        if (!f || !SaveFileExists(*f)) return nullptr;
        if (!hooks_.saveThumbnailBmp) {
            Missing("reading save thumbnails");
            return nullptr;
        }
        return wrap(hooks_.saveThumbnailBmp(saveFolder_ + "/" + *f));
    }
    // Read whole from the disk path; a missing field or failed read gives null.
    if (name.find("$$$fileimport") != std::string::npos) {
        const auto f = Field(rawName, 1);
        std::string bytes;
        if (!f || !ReadWholeFile(ImportDiskPath(*f), bytes)) return nullptr;
        return std::make_unique<TMemoryStream>(bytes);
    }
    // Any other name is not a pseudo-file.
    return nullptr;
}

}  // namespace zel
