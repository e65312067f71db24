// What the interpreter reaches outside itself: the object manager with its
// command handlers and search paths, the screen (compositor, camera, cell
// drawer), the input object, the sound channels, and the event services that
// turn clicks and system keys into requests.
//
// Each is a small interface so that the interpreter builds and runs before the
// subsystems behind them exist. A missing service is a null pointer: the
// interpreter then skips what it would have done with it (there is nothing to
// draw, no channel plays). The object host is never null: a script made
// without one gets the object manager (scriptdata/uZelObjectManager.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scriptdata/ScriptButtons.h"
#include "scriptdata/ScriptObjects.h"

namespace zel {

class TZelScript;

// The compositor, the camera and the cell drawer of one script.
class IScriptDisplay {
public:
    virtual ~IScriptDisplay() = default;
    virtual void Reset() = 0;
    virtual uint32_t BackColour() const = 0;
    virtual void AdvanceCamera(int32_t elapsedMs) = 0;
    virtual void CameraOffset(int32_t& x, int32_t& y) const = 0;
    virtual void AdvanceCompositor(int32_t elapsedMs) = 0;
    virtual void InvalidateCells() = 0;
    virtual void Draw(bool interlaced, bool overlays, int32_t zLimit) = 0;
};

// The input object as a script drives it.
class IScriptInput {
public:
    virtual ~IScriptInput() = default;
    virtual void Reset() = 0;
    virtual void SetCursor(bool visible, int32_t hideDelayMs) = 0;
    // Moves the pointer to a game position (keyboard and pad navigation).
    virtual void MovePointer(int32_t /*x*/, int32_t /*y*/) {}
    // The modifier flags of the frame (1 Shift, 2 Alt, 4 Ctrl, 8 left, 16
    // right, 32 middle button held): a scroll bar follows a drag while 8 is set.
    virtual uint32_t PointerModifiers() const { return 0; }
};

// The stream channels that waits watch.
class IScriptSound {
public:
    virtual ~IScriptSound() = default;
    // TPLAYSTATE of a stream channel: 0 none, 1 stopped, 2 playing, 3 looping.
    virtual uint8_t StreamState(int32_t channel) = 0;
    // Audible position of a stream channel in milliseconds (rounded).
    virtual int32_t AudiblePositionMs(int32_t channel) = 0;
    // True while a stream channel of the voice group (1) is heard playing:
    // Auto mode waits for it before it clicks.
    virtual bool VoiceHeard() { return false; }
};

// The read-label log (what LogSkip relies on): the largest line count read
// under each label key. A script made without one (a test's) counts nothing
// as read, and LogSkip is never possible there.
class IScriptReadLog {
public:
    virtual ~IScriptReadLog() = default;
    // Recording can be switched off by the game (the read-label log object).
    virtual bool Recording() const = 0;
    // The largest line count kept for the key, -1 when there is none.
    virtual int32_t Lines(std::string_view key) const = 0;
    // Keeps n when it is larger than what the key held.
    virtual void Record(std::string_view key, int32_t n) = 0;
};

// The player's side of a frame: which system key fired, where the pointer
// is, whether the left button went down. The service reads its input device
// and calls the script's event operations (TZelScript::ServicePlayerInput);
// what those do with clicks, keys and buttons, the play-mode automation, the
// wait cursor and the after-load notice belong to the interpreter.
class IScriptEvents {
public:
    virtual ~IScriptEvents() = default;
    // Part of a script reset: clears the system-key bindings.
    virtual void Reset(TZelScript& script) = 0;
    // Steps 7 and 8 of a frame: the fired system key and the pointer.
    virtual void ServiceInput(TZelScript& script, bool processInput) = 0;
    // A frame with elapsed time, after the script's own visuals.
    virtual void FrameVisuals(TZelScript& /*script*/, int32_t /*elapsedMs*/) {}
};

struct TScriptServices {
    IScriptDisplay* display = nullptr;
    IScriptInput* input = nullptr;
    IScriptSound* sound = nullptr;
    IScriptEvents* events = nullptr;
    // The window takes the compositor's back colour as its background.
    std::function<void(uint32_t colour)> setWindowColour;
    // The settings' AutoPlayClickTime (ms): what a click wait without a time
    // adds to the auto-play delay.
    std::function<int32_t()> autoPlayClickTime;
    IScriptButtons* buttons = nullptr;
    IScriptReadLog* readLog = nullptr;
    // Whether a game file exists in the save folder ("SelectSaveData.svd").
    std::function<bool(const std::string& saveName)> saveExists;
    // The game screen, the bounds of keyboard and pad navigation.
    int32_t screenWidth = 640, screenHeight = 480;
};

}  // namespace zel
