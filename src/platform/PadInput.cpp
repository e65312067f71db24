/*
 * Turns game pad input into the keyboard, wheel and pointer state of a TLiveInput. Buttons go
 * through the action table to the key slots their settings bind them to. The d-pad and right stick
 * together drive the four arrow slots, trigger axes act as buttons, and the left stick moves the
 * pointer by elapsed time in Advance. held_ and arrows_ remember what is pressed, so only real
 * changes reach the TLiveInput and ReleaseAll can undo them.
 */
#include "platform/PadInput.h"

#include <algorithm>
#include <cmath>

#include "platform/LiveInput.h"

namespace zel {

namespace {

// The order matches TPadButton's numbering, because a button's name is looked up by casting it to
// an index.
constexpr std::string_view kNames[] = {"a",
                                       "b",
                                       "x",
                                       "y",
                                       "back",
                                       "guide",
                                       "start",
                                       "leftstick",
                                       "rightstick",
                                       "leftshoulder",
                                       "rightshoulder",
                                       "lefttrigger",
                                       "righttrigger",
                                       "up",
                                       "down",
                                       "left",
                                       "right"};
constexpr int kButtons = static_cast<int>(std::size(kNames));

struct TActionSpec {
    int32_t slot;
    TPadButton byDefault;
};
// There is one entry per action in TPadAction order; Button turns slots 240 and 241 into wheel
// steps instead of pressing them.
constexpr TActionSpec kActions[kPadActions] = {
    {1, TPadButton::A},
    {2, TPadButton::B},
    {4, TPadButton::None},
    {240, TPadButton::LeftTrigger},
    {241, TPadButton::RightTrigger},
    {13, TPadButton::None},
    {27, TPadButton::Start},
    {32, TPadButton::Y},
    {17, TPadButton::X},
    {8, TPadButton::Back},
    {33, TPadButton::LeftShoulder},
    {34, TPadButton::RightShoulder},
};

// Indexed 0 left, 1 up, 2 right and 3 down, matching the switch in Button.
constexpr int32_t kArrowSlots[4] = {37, 38, 39, 40};
// Axis values beyond plus or minus 16384 count as pressed for the right stick and the triggers.
constexpr int32_t kHalf = 16384;

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only a is lowered, so b must already be lower case.
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view PadButtonName(TPadButton b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < kButtons ? kNames[i] : std::string_view("none");
}

std::optional<TPadButton> PadButtonOfName(std::string_view name) {
    if (SameNoCase(name, "none")) return TPadButton::None;
    // A "dp" prefix is dropped, so "DPUp" and "up" name the same button; "dp" alone is not
    // stripped.
    if (name.size() > 2 && SameNoCase(name.substr(0, 2), "dp")) name.remove_prefix(2);
    for (int i = 0; i < kButtons; ++i)
        if (SameNoCase(name, kNames[i])) return static_cast<TPadButton>(i);
    return std::nullopt;
}

int32_t PadActionSlot(TPadAction a) { return kActions[static_cast<size_t>(a)].slot; }
TPadButton PadActionDefault(TPadAction a) { return kActions[static_cast<size_t>(a)].byDefault; }

TPadSettings::TPadSettings() {
    for (int i = 0; i < kPadActions; ++i) buttons[static_cast<size_t>(i)] = kActions[i].byDefault;
}

void TPadInput::SetSettings(const TPadSettings& s) {
    // Keys pressed under the old bindings are released first, using those bindings, so none stays
    // stuck down.
    ReleaseAll();
    settings_ = s;
    settings_.speed = std::clamp(s.speed, TPadSettings::kMinSpeed, TPadSettings::kMaxSpeed);
    settings_.deadZone = std::clamp(s.deadZone, 0, TPadSettings::kMaxDeadZone);
}

void TPadInput::Arrow(int index, int source, bool on) {
    // Each direction holds one bit per source, 1 for buttons and 2 for the right stick, and only a
    // change between none and some reaches the keyboard. Example: d-pad left then stick left gives
    // one KeyDown; letting go of the d-pad leaves bit 2, so the key stays down.
    const uint8_t before = arrows_[index];
    arrows_[index] = on ? (before | source) : (before & ~source);
    if ((before != 0) == (arrows_[index] != 0)) return;
    if (arrows_[index]) live_.KeyDown(kArrowSlots[index]);
    else live_.KeyUp(kArrowSlots[index]);
}

void TPadInput::Button(TPadButton b, bool down) {
    const int i = static_cast<int>(b);
    if (i < 0 || i >= kButtons) return;
    const uint32_t bit = 1u << i;
    // A repeated report of the same state is ignored.
    if (down == ((held_ & bit) != 0)) return;
    held_ = down ? (held_ | bit) : (held_ & ~bit);
    switch (b) {
        case TPadButton::Left: Arrow(0, 1, down); return;
        case TPadButton::Up: Arrow(1, 1, down); return;
        case TPadButton::Right: Arrow(2, 1, down); return;
        case TPadButton::Down: Arrow(3, 1, down); return;
        default: break;
    }
    // Every action bound to this button fires, so one button may press several slots.
    for (int a = 0; a < kPadActions; ++a) {
        if (settings_.buttons[static_cast<size_t>(a)] != b) continue;
        const int32_t slot = kActions[a].slot;
        if (slot == 240 || slot == 241) {
            // A wheel action bound to a button gives one step per press and nothing on release.
            if (down) live_.Wheel(slot == 240 ? 1 : -1);
        } else if (down) {
            live_.KeyDown(slot);
        } else {
            live_.KeyUp(slot);
        }
    }
}

void TPadInput::Move(Axis axis, int32_t value) {
    switch (axis) {
        case Axis::LeftX: stickX_ = value; break;
        case Axis::LeftY: stickY_ = value; break;
        case Axis::RightX:
            Arrow(0, 2, value < -kHalf);
            Arrow(2, 2, value > kHalf);
            break;
        case Axis::RightY:
            Arrow(1, 2, value < -kHalf);
            Arrow(3, 2, value > kHalf);
            break;
        case Axis::LeftTrigger: Button(TPadButton::LeftTrigger, value > kHalf); break;
        case Axis::RightTrigger: Button(TPadButton::RightTrigger, value > kHalf); break;
    }
}

void TPadInput::Advance(uint64_t nowMs) {
    // Elapsed time is 0 on the first call or when the clock does not advance, and is capped at 250
    // ms so a long pause cannot fling the pointer.
    const uint64_t elapsed = timed_ && nowMs > lastMs_ ? std::min<uint64_t>(nowMs - lastMs_, 250) : 0;
    timed_ = true;
    lastMs_ = nowMs;
    // The stick's deflection past the dead zone, radially, as 0 .. 1 of full speed.
    const double x = std::clamp(stickX_ / 32767.0, -1.0, 1.0), y = std::clamp(stickY_ / 32767.0, -1.0, 1.0);
    const double length = std::min(std::sqrt(x * x + y * y), 1.0);
    const double dead = settings_.deadZone / 100.0;
    if (length <= dead || elapsed == 0) {
        // Only a stick at rest ends tracking; a zero interval alone keeps it.
        if (length <= dead) tracking_ = false;
        return;
    }
    // Where the pointer is now: a mouse that moved it since wins.
    if (!tracking_ || live_.pointerX != setX_ || live_.pointerY != setY_) {
        // Without a known pointer, the movement starts from the centre of the client area.
        fx_ = live_.pointerKnown ? live_.pointerX : live_.clientWidth / 2;
        fy_ = live_.pointerKnown ? live_.pointerY : live_.clientHeight / 2;
        tracking_ = true;
    }
    // Deflection between the dead zone and full maps to 0..1 of speed along the stick's direction.
    // Example: dead zone 20 and x 0.5 give length 0.5 and scale (0.3 / 0.8) / 0.5 = 0.75, so x
    // moves 0.375 of step pixels; step is speed * ms / 1000.
    const double scale = (length - dead) / (1.0 - dead) / std::sqrt(x * x + y * y);
    const double step = static_cast<double>(settings_.speed) * static_cast<double>(elapsed) / 1000.0;
    // fx_ keeps fractions between calls, so slow motion still adds up; the result stays inside the
    // client area.
    fx_ = std::clamp(fx_ + x * scale * step, 0.0, static_cast<double>(std::max(live_.clientWidth - 1, 0)));
    fy_ = std::clamp(fy_ + y * scale * step, 0.0, static_cast<double>(std::max(live_.clientHeight - 1, 0)));
    const auto nx = static_cast<int32_t>(std::lround(fx_)), ny = static_cast<int32_t>(std::lround(fy_));
    setX_ = nx;
    setY_ = ny;
    // A position that rounds to the current pointer is neither reported nor warped.
    if (live_.pointerKnown && nx == live_.pointerX && ny == live_.pointerY) return;
    live_.MoveTo(nx, ny);
    // The window is asked to move the system cursor to match.
    live_.warpPending = true;
    live_.warpX = nx;
    live_.warpY = ny;
}

void TPadInput::ReleaseAll() {
    // Releasing through Button and Move sends the matching key-up events; the left stick is simply
    // zeroed, and tracking restarts at the next deflection.
    for (int i = 0; i < kButtons; ++i)
        if (held_ & (1u << i)) Button(static_cast<TPadButton>(i), false);
    Move(Axis::RightX, 0);
    Move(Axis::RightY, 0);
    stickX_ = stickY_ = 0;
    tracking_ = false;
}

}  // namespace zel
