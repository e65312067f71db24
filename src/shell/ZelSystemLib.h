// TZelSystem: the engine system object. It owns every long-lived subsystem
// (the game and system scripts, sound, input, the built-in screens, the movie
// player), runs one frame per Tick in the current mode, carries out the
// request a script leaves after its frame, and serves the pseudo files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ShellInterfaces.h"

namespace zel {

class IClipboard;
class IClock;
class IDialogHost;
class IDisplayDevice;
class ISoundDevice;
class ITrayIcon;
class IWindow;
class TMemoryStream;
struct TLiveInput;

// The platform stand-ins the engine runs on (each may be null in tests).
struct TPadSettings;

struct TPlatform {
    IWindow* window = nullptr;
    IClock* clock = nullptr;
    IDialogHost* dialogs = nullptr;
    IDisplayDevice* display = nullptr;
    ISoundDevice* sound = nullptr;
    // The live keyboard, mouse and pad state that the window's events (or
    // the headless input script) fill; none: the engine reads no input.
    TLiveInput* input = nullptr;
    // The clipboard of the clip words; none: it is empty and takes nothing.
    IClipboard* clipboard = nullptr;
    // Opens a host path or an address with the desktop (the utility word
    // "exct", after the player agreed); none: nothing is opened.
    std::function<bool(const std::string& target)> openWithDesktop;
    // The notification-area icon; none: the desktop has no notification area.
    ITrayIcon* tray = nullptr;
    // Told each finished page of the script's message windows, UTF-8 (self-voicing); none: nobody listens.
    std::function<void(const std::string& utf8)> pagesFinished;
    // The game pad's settings file ("GameData/System/config_pad.txt" in the
    // writable folder) and where its values go (the running input); without
    // them the start-up dialog offers no pad settings window.
    std::string padSettingsFile;
    std::function<void(const TPadSettings&)> padSettings;
};

class TZelSystem;

// What Setup builds the subsystems from. Every member may be empty: a part
// that does not exist is reported when a path needs it.
struct TZelSystemParts {
    // Creates and initialises a script interpreter; parent is null for the
    // game script. Returns null when Init fails.
    std::function<std::unique_ptr<IEngineScript>(TZelSystem& sys, IEngineScript* parent)> makeScript;
    std::unique_ptr<ISoundSystem> sound;
    std::unique_ptr<IInputDevice> input;
    std::unique_ptr<IScreen> menu, logScreen, fileSelect;
    std::unique_ptr<IConfigScreen> config;
    std::unique_ptr<IMoviePlayer> movie;
    std::unique_ptr<ILogData> logData;
    // Loads the random, voice and font tables through the file lookup.
    std::function<void(IGameFiles&)> loadTables;
    // The engine's own steps of applying the settings again (the fonts), run
    // with the sound's at start-up and on every apply-all request.
    std::function<void(IGameFiles&)> applySettings;
    // Shows the quick-load list; the chosen file name, or empty.
    std::function<std::string()> quickLoadDialog;
    // The thumbnail of a save file (its host path) as a BMP file image.
    std::function<std::optional<std::string>(const std::string& path)> saveThumbnailBmp;
    // Paints the script-error screen over the presented frame.
    std::function<void(const std::vector<std::string>& lines)> paintErrorScreen;
};

class TZelSystem {
public:
    TZelSystem(IClock& clock, IDialogHost& dialogs, IGameStorage* storage, std::string saveFolder);
    ~TZelSystem();
    TZelSystem(const TZelSystem&) = delete;
    TZelSystem& operator=(const TZelSystem&) = delete;

    bool Setup(const TPlatform& platform, TZelSystemParts parts);
    void Start();
    // One turn of the frame loop: the mode after the frame when a frame ran, else 0.
    uint8_t Tick();
    bool LastTickRanFrame() const { return ranFrame_; }
    // Milliseconds until the next frame is due (negative: overdue); the
    // next Tick sleeps when it is not negative.
    int64_t MsToNextFrame();
    // Headless runs: every Tick runs a frame of exactly ms milliseconds
    // (0 = real pacing from the clock).
    void SetFixedFrameStep(int32_t ms) { fixedStep_ = ms; }
    // Whether a still picture may run fewer frames (on by default).
    void SetStillPacing(bool on) { stillPacing_ = on; }
    void Present(bool force);
    void Reset(const std::string& label = {}, const std::string& file = {});
    // An open configuration dialog that the game leaves another way (a
    // reset, the window closed, the end of the run) ends as cancelled: its
    // edits are taken back and the settings applied. True when one was open.
    bool CancelConfig();
    bool RunSystemScript(const std::string& label);
    void SetActive(bool active);
    bool Active() const { return active_; }
    void SetMode(SystemMode mode, int32_t argument = 0);
    SystemMode Mode() const { return mode_; }
    int32_t ModeArgument() const { return modeArg_; }
    int32_t FramesInMode() const { return framesInMode_; }
    bool ErrorScreenShown() const { return errorScreen_ == 3; }
    IEngineScript* CurrentScript() const;
    IEngineScript* GameScript() const { return game_.get(); }
    IGameStorage* Storage() const { return storage_; }
    IEngineScript* SystemScriptObj() const { return system_.get(); }
    IMoviePlayer* MoviePlayer() const { return movie_.get(); }
    bool MoviePlaying() const;
    // Host folder of the save files and the system data.
    const std::string& SaveFolder() const { return saveFolder_; }

    bool PseudoFileExists(const std::string& name);
    std::unique_ptr<TMemoryStream> OpenPseudoFile(const std::string& name);
    void BeforeDisplayReset();
    void AfterDisplayReset();
    // Applies all settings: the display, the volume groups, the fonts, the
    // message window opacity, the cache budgets and the archive checksum
    // test follow the active settings (PlanApplyAll, shell/ApplySettings.h).
    // Start-up, the apply request (6) and the configuration dialog run it.
    void ApplyAllSettings();
    // A dialog in the game window has been answered: the time it was open
    // is not frame time, and the input it took is not the game's.
    void DialogClosed();

    // The window-caption statistics (for tests).
    int32_t AverageWorkTime() const { return avgWork_; }

private:
    void RunModeHandler(int32_t elapsed);
    void ScriptFrame(int32_t elapsed);
    void CarryOutRequest(IEngineScript& s, int32_t req, const std::string& arg);
    // The frame of a built-in screen begins the same for all three: the
    // cursor shown, input read, the screen opened on the mode's first frame
    // and stepped, and drawn and presented while it stays open. The step's
    // answer (IScreen::Step); none when the screen is missing, which is
    // reported and sends the engine back to the game.
    std::optional<int32_t> StepScreen(IScreen* screen, const char* what, bool save, int32_t elapsed);
    void MenuFrame(int32_t elapsed);
    void LogFrame(int32_t elapsed);
    void ConfigFrame(int32_t elapsed);
    // What a change in the configuration dialog applies at once (TConfigLive).
    void ApplyLive(int32_t what);
    void FileSelectFrame(int32_t elapsed, bool save);
    void QuickSave();
    void QuickLoad();
    void SelectionLoad();
    void DoSceneReturn();
    void ToggleScreen();
    void OnEntry();
    void ClearCursorHide();
    void PollInput();
    void UpdateCaption(int32_t elapsed, uint64_t workMs);
    std::optional<std::string> ThreadImage(IEngineScript* s, bool overlays, int32_t zLimit);
    bool SaveFileExists(const std::string& name) const;
    // Reports once per kind that a built-in part is not available.
    void Missing(const char* what);

    IClock& clock_;
    IDialogHost& dialogs_;
    IGameStorage* storage_;
    std::string saveFolder_;

    bool initialised_ = false;
    bool active_ = false;
    std::unique_ptr<TMemoryStream> savedMovie_;
    TPlatform platform_;
    std::unique_ptr<ISoundSystem> sound_;
    std::unique_ptr<IInputDevice> input_;
    std::unique_ptr<IEngineScript> game_, system_;
    std::unique_ptr<IScreen> menu_, logScreen_, fileSelect_;
    std::unique_ptr<IConfigScreen> config_;
    std::function<void(IGameFiles&)> applySettings_;
    std::unique_ptr<ILogData> logData_;
    std::unique_ptr<IMoviePlayer> movie_;
    TZelSystemParts hooks_;
    SystemMode mode_ = SystemMode::Idle;
    uint8_t errorScreen_ = 0;
    int32_t framesInMode_ = 0;
    int32_t modeArg_ = 0;
    uint64_t lastFrameTime_ = 0;
    int32_t captionAcc_ = 0;
    int32_t avgWork_ = 0;
    bool ranFrame_ = false;
    int32_t fixedStep_ = 0;
    // Still pacing: how long the picture has stayed as it was with no event
    // from the window, and the counts the last frame ended with.
    int64_t stillMs_ = 0;
    uint64_t eventsAtFrame_ = 0, changesAtFrame_ = 0;
    // The script's clock wait, as ms to its end after the last frame and
    // the frame before (-1: none).
    int64_t waitEnd_ = -1, lastWaitEnd_ = -1;
    bool woken_ = false;  // the window woke a still wait: the next frame runs now
    bool stillPacing_ = true;
    bool Still() const;
    void NoteStillness(int32_t elapsed);
    // The colour mode the display was last set to.
    int32_t colorMode_ = 1;
    bool configOpen_ = false;
    std::vector<std::string> reportedMissing_;
};

}  // namespace zel
