// The game pad as the engine plays it, whatever delivers its buttons and
// axes (SDL's game controllers in a window, the headless input script): the
// left stick moves the pointer at a speed in pixels per second once it
// leaves its dead zone; the d-pad, and the right stick pushed past half way,
// are the arrow keys; every other button (the triggers counted as buttons
// once pressed half way) plays what the player assigned to it: a mouse
// button, a wheel step or one of the keyboard keys the engine's screens and
// the games' system keys use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zel {

struct TLiveInput;

enum class TPadButton : int8_t {
    None = -1,
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    LeftTrigger,
    RightTrigger,
    Up,
    Down,
    Left,
    Right,
};
// The buttons a player may assign (A .. RightTrigger); the d-pad is the arrows.
constexpr int kPadAssignable = 13;

// "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
// "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger", "up",
// "down", "left", "right", "none".
std::string_view PadButtonName(TPadButton b);
// Any case; "dpup" and the other SDL d-pad names too. Nothing for an unknown name.
std::optional<TPadButton> PadButtonOfName(std::string_view name);

// What a pad button may do. The mouse group first, then the keys.
enum class TPadAction : uint8_t {
    MouseLeft,
    MouseRight,
    MouseMiddle,
    WheelUp,
    WheelDown,
    KeyEnter,
    KeyEsc,
    KeySpace,
    KeyCtrl,
    KeyBackSpace,
    KeyPageUp,
    KeyPageDown,
};
constexpr int kPadActions = 12;
constexpr int kPadMouseActions = 5;  // MouseLeft .. WheelDown
// The key slot an action plays (240 / 241: a wheel step up / down).
int32_t PadActionSlot(TPadAction a);
TPadButton PadActionDefault(TPadAction a);

struct TPadSettings {
    static constexpr int32_t kMinSpeed = 50, kMaxSpeed = 2000, kDefaultSpeed = 500;
    static constexpr int32_t kMaxDeadZone = 90, kDefaultDeadZone = 20;
    int32_t speed = kDefaultSpeed;        // pointer pixels a second, the stick all the way over
    int32_t deadZone = kDefaultDeadZone;  // percent of the stick's travel that does nothing
    std::array<TPadButton, kPadActions> buttons{};
    TPadSettings();
    TPadButton& Button(TPadAction a) { return buttons[static_cast<size_t>(a)]; }
    TPadButton Button(TPadAction a) const { return buttons[static_cast<size_t>(a)]; }
    bool operator==(const TPadSettings&) const = default;
};

class TPadInput {
public:
    explicit TPadInput(TLiveInput& live) : live_(live) {}
    // Lets go of what the old assignments hold, then takes the new ones
    // (speed and dead zone clamped to their ranges).
    void SetSettings(const TPadSettings& s);
    const TPadSettings& Settings() const { return settings_; }

    void Button(TPadButton b, bool down);
    // Axis positions -32768 .. 32767.
    enum class Axis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
    void Move(Axis axis, int32_t value);
    // Moves the pointer for the time since the last call (at most 250 ms of
    // it, so that a stalled frame does not fling the pointer away).
    void Advance(uint64_t nowMs);
    // Every button up and the sticks at rest.
    void ReleaseAll();

private:
    void Arrow(int index, int source, bool on);

    TLiveInput& live_;
    TPadSettings settings_;
    uint32_t held_ = 0;  // bit per TPadButton
    int32_t stickX_ = 0, stickY_ = 0;
    uint8_t arrows_[4] = {0, 0, 0, 0};  // left, up, right, down: bit 0 d-pad, bit 1 right stick
    bool timed_ = false;
    uint64_t lastMs_ = 0;
    bool tracking_ = false;
    double fx_ = 0, fy_ = 0;
    int32_t setX_ = 0, setY_ = 0;
};

}  // namespace zel
