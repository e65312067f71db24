// What the engine shell needs of the subsystems it owns. Each subsystem
// implements its interface; a part that is not present is a null pointer and
// every path that needs it says so through the error reporter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "script/RequestCodes.h"
#include "storage/GameFiles.h"

namespace zel {

class TMemoryStream;

enum class SystemMode : uint8_t {
    Idle = 0,
    ExitConfirm = 1,
    Exit = 2,
    ResetConfirm = 4,
    Game = 5,
    SystemScript = 6,
    Menu = 7,
    Log = 8,
    SaveSelect = 9,
    LoadSelect = 10,
    Config = 11,
};

// Play-mode locks a script can set.
enum class ScriptLock { View, Skip, Auto };

// A script interpreter as the shell drives it.
class IEngineScript {
public:
    virtual ~IEngineScript() = default;
    virtual void ResetScript() = 0;
    // Runs at once every backslash command in the text.
    virtual bool ExecuteLine(const std::string& text) = 0;
    virtual void RunFrame(int32_t elapsedMs, bool processInput) = 0;
    // Submits every visible object and renders into the frame buffer.
    virtual void Draw(bool interlaced, bool overlays, int32_t zLimit) = 0;
    // The compositor shows the rendered frame on the display.
    virtual void ShowFrame(bool force, bool interlaced) = 0;
    // Shows the cell-draw buffer directly (the built-in screens draw into it).
    virtual void ShowCells(bool force, bool interlaced) = 0;
    // Around a reset of the display: every object remembers its files,
    // visibility and motion, and gets them back afterwards.
    virtual void RememberResources() {}
    virtual void RestoreResources() {}
    virtual void InvalidateCells() = 0;
    virtual void RefreshCells() = 0;
    // Flips the row parity that interlaced drawing touches (once a frame).
    virtual void ToggleFrameParity() {}
    virtual void SetPlayMode(int32_t mode) = 0;
    virtual int32_t GetPlayMode() const = 0;
    // The next frame counts no elapsed time (the interpreter's time-skip
    // counter: set to 2, decremented each frame, zeroing the frame's time
    // while still positive).
    virtual void SkipTimeOnce() = 0;
    // Writes the game state to "SaveData\\" + file; packed: the body is
    // compressed (every save of the engine and of scripts is).
    virtual bool Save(const std::string& file, bool packed) = 0;
    virtual bool Load(const std::string& file) = 0;
    virtual int32_t Request() const = 0;
    virtual std::string RequestArgument() const = 0;
    virtual void SetAfterLoadLabel(const std::string& label) = 0;
    // Set while the script skips or fast-forwards: frames run back to back.
    virtual bool NoWait() const = 0;
    virtual bool IsLocked(ScriptLock lock) const = 0;
    virtual bool InButtonWait() const = 0;
    // Milliseconds until the script's current wait ends by its clock, -1
    // when it waits on no clock.
    virtual int64_t MsToTimedWaitEnd() const = 0;
    // Whether the script's current wait ends with a sound (its position or end).
    virtual bool WaitsOnSound() const = 0;
    virtual bool HasReadTextToSkip() const = 0;
    virtual bool CanSceneReturn() const = 0;
    virtual void SceneReturn() = 0;
    // Extension points: a hook that can take over a whole frame, and two
    // after-frame callbacks. Absent = do nothing / report false.
    virtual bool RunFrameHook() { return false; }
    virtual bool CallAfterFrame(int /*which*/) { return false; }
    virtual bool HasAfterFrame(int /*which*/) const { return false; }
    // The composed screen as a BMP file image (for the thread-image pseudo files).
    virtual std::optional<std::string> CaptureScreenBmp() = 0;
    // The animations' picture and sound cache budgets in bytes (shared by
    // the game script and its system script), and setting either of them.
    virtual std::array<uint64_t, 2> CacheBudgets() const = 0;
    virtual void SetCacheBudgets(std::optional<uint64_t> images, std::optional<uint64_t> sounds) = 0;
    // The player's message window opacity (0..255) that every animation
    // multiplies into its message layers.
    virtual void SetMessageOpacity(int32_t alpha) = 0;
    // Whether a variable exists and holds the integer 1, asked without
    // reporting an error for one that does not.
    virtual bool VariableIsOne(const std::string& name) = 0;
};

class ISoundSystem {
public:
    virtual ~ISoundSystem() = default;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    virtual void StopAll() = 0;
    // Takes the player's sound device options from the active settings;
    // start-up and every apply of the settings call it.
    virtual void ApplySettings() {}
    // The levels of the three volume groups (0 music, 1 voices, 2 effects)
    // as last set, and setting all three: the playing sounds follow at once.
    // A level above 255 is heard as 255.
    virtual std::array<int32_t, 3> GroupLevels() const = 0;
    virtual void SetGroupLevels(const std::array<int32_t, 3>& levels) = 0;
};

class IInputDevice {
public:
    virtual ~IInputDevice() = default;
    virtual void Update() = 0;
    virtual void SetCursorHideDelay(int32_t ms) = 0;
    // Forgets every key and button and ignores input for a moment.
    virtual void Reset() {}
};

// A built-in screen stepped once a frame: the menu, the log screen, the
// save/load screen. Step answers kScreenOpen while the screen stays open,
// kScreenClosed when it closed without a result (cancelled, or nothing to
// show), and a positive result when it is done: the menu's result code
// (screens/MenuResults.h), 1 for the save/load screen's chosen file.
constexpr int32_t kScreenOpen = 0, kScreenClosed = -1;

class IScreen {
public:
    virtual ~IScreen() = default;
    // save: the save/load screen opens in save mode.
    virtual void Open(bool save) = 0;
    virtual int32_t Step(int32_t elapsedMs) = 0;
    virtual void Draw() = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
    // Save/load screen: the chosen file and the label to run afterwards.
    virtual std::string ChosenFile() const { return {}; }
    virtual std::string ChosenLabel() const { return {}; }
    virtual std::string QuickSaveFileName() const { return {}; }
};

// The configuration dialog, stepped once a frame while the engine is in
// Config mode: opened on a page (-1: the page shown last; 1 volumes, 2
// voices), it answers kScreenOpen while it stays open and kScreenClosed
// once the player kept the settings or put them back. live is told what a
// change in the dialog asks of the engine at once (TConfigLive values:
// 1 the volumes, 2 the message window opacity).
class IConfigScreen {
public:
    virtual ~IConfigScreen() = default;
    virtual void Open(int32_t page, std::function<void(int32_t live)> live) = 0;
    virtual int32_t Step(int32_t elapsedMs) = 0;
    // Ends the open dialog as a cancel does: the live settings get back
    // what they were when it opened.
    virtual void Cancel() = 0;
};

class IMoviePlayer {
public:
    virtual ~IMoviePlayer() = default;
    // 2 while a movie plays.
    virtual int32_t State() const = 0;
    virtual void Stop() = 0;
    // Once a frame, before the frame runs: the picture due and the end.
    virtual void Update() = 0;
    virtual void SaveState(TMemoryStream& s) = 0;
    virtual void LoadState(TMemoryStream& s) = 0;
};

class ILogData {
public:
    virtual ~ILogData() = default;
    virtual void Clear() = 0;
};

}  // namespace zel
