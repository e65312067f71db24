/*
 * Turns SDL events into the engine's live input. Apply takes one event at a time. Keys go through
 * Key as virtual-key numbers into live_, and Shift, Ctrl and Alt are also kept as one common key
 * that covers either side. Pointer position, buttons and wheel go to live_, controller axes and
 * buttons go to pad_, and committed text goes to onText. Controllers are opened when SDL reports
 * them added and closed when they are removed or when the mapper is destroyed. Losing focus
 * releases every key and button.
 */
#include "platform/SdlInput.h"

#include <SDL.h>

#include <string>

#include "platform/LiveInput.h"

namespace zel {

// Letters and digits map to their ASCII capitals and digits, and the other keys map to fixed
// numbers. Any scancode not listed gives 0, which Key ignores. F-keys count on from a base, so F3
// gives 112 + 2 = 114 and F13 gives 124.
int32_t VirtualKeyOfScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // The range starts at SDL_SCANCODE_1, so 0 comes from the switch below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 112 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return 124 + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 97 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_RETURN2: return 13;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSHASH: return 220;
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_NONUSBACKSLASH:
        case SDL_SCANCODE_INTERNATIONAL1: return 226;
        case SDL_SCANCODE_INTERNATIONAL3: return 220;  // the yen key
        case SDL_SCANCODE_INTERNATIONAL2: return 21;   // kana
        case SDL_SCANCODE_INTERNATIONAL4: return 28;   // convert
        case SDL_SCANCODE_INTERNATIONAL5: return 29;   // no convert
        case SDL_SCANCODE_CAPSLOCK: return 20;
        case SDL_SCANCODE_PRINTSCREEN: return 44;
        case SDL_SCANCODE_SCROLLLOCK: return 145;
        case SDL_SCANCODE_PAUSE: return 19;
        case SDL_SCANCODE_INSERT: return 45;
        case SDL_SCANCODE_HOME: return 36;
        case SDL_SCANCODE_PAGEUP: return 33;
        case SDL_SCANCODE_DELETE: return 46;
        case SDL_SCANCODE_END: return 35;
        case SDL_SCANCODE_PAGEDOWN: return 34;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_KP_0: return 96;
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_APPLICATION: return 93;
        case SDL_SCANCODE_LSHIFT: return 160;
        case SDL_SCANCODE_RSHIFT: return 161;
        case SDL_SCANCODE_LCTRL: return 162;
        case SDL_SCANCODE_RCTRL: return 163;
        case SDL_SCANCODE_LALT: return 164;
        case SDL_SCANCODE_RALT: return 165;
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RGUI: return 92;
        default: return 0;
    }
}

// These are the numbers VirtualKeyOfScancode gives for Enter, Space, Escape, Backspace, Tab and
// the four arrows (37 to 40). Key drops presses of these while a composition is open.
bool ImeOwnsKey(int32_t vk) { return vk == 13 || vk == 32 || vk == 27 || vk == 8 || vk == 9 || (vk >= 37 && vk <= 40); }

// Lets a controller button stand for a key number. Guide, the stick clicks and any other button
// give 0.
int32_t VirtualKeyOfPadButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return 1;
        case SDL_CONTROLLER_BUTTON_B: return 2;
        case SDL_CONTROLLER_BUTTON_X: return 17;
        case SDL_CONTROLLER_BUTTON_Y: return 32;
        case SDL_CONTROLLER_BUTTON_BACK: return 8;
        case SDL_CONTROLLER_BUTTON_START: return 27;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 33;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 34;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 38;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 40;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 37;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 39;
        default: return 0;
    }
}

namespace {

// Buttons outside this list give None, and Apply ignores them.
TPadButton PadButtonOfSdl(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return TPadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return TPadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return TPadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return TPadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return TPadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return TPadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return TPadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return TPadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return TPadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return TPadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return TPadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return TPadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return TPadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return TPadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return TPadButton::Right;
        default: return TPadButton::None;
    }
}

}  // namespace

// Returns 0 both for names SDL does not know and for known buttons without a key number, such as
// the guide button.
int32_t VirtualKeyOfPadName(std::string_view name) {
    std::string n(name);
    // The bare direction names are turned into SDL's d-pad names, so "up" becomes "dpup". Every
    // other name is passed on as given.
    if (n == "up" || n == "down" || n == "left" || n == "right") n = "dp" + n;
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(n.c_str());
    return b == SDL_CONTROLLER_BUTTON_INVALID ? 0 : VirtualKeyOfPadButton(b);
}

// pads_ holds the controllers opened in Apply, stored as void*.
TSdlInputMapper::~TSdlInputMapper() {
    for (void* p : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
}

// sides_ is cleared along with live_, so the next Shift, Ctrl or Alt press rebuilds the common key
// from nothing.
void TSdlInputMapper::ReleaseAll() {
    pad_.ReleaseAll();
    live_.down.fill(0);
    for (uint8_t& s : sides_) s = 0;
}

void TSdlInputMapper::Key(int scancode, bool down, uint32_t timestamp) {
    const int32_t vk = VirtualKeyOfScancode(scancode);
    if (!vk) return;
    if (down) {
        // Only presses are held back. Releases still reach live_, so a key that went down before
        // the composition started is let go.
        if (composing_ && ImeOwnsKey(vk)) return;
        // The Enter that committed the composition arrives after the text.
        if (committed_ && vk == 13 && timestamp - committedAt_ <= kImeCommitEnterMs) {
            committed_ = false;
            return;
        }
    }
    // Keys 160 to 165 are left and right Shift, Ctrl and Alt. kind is (vk - 160) / 2, and the bit
    // is 1 for left and 2 for right. For example, right Ctrl (163) gives kind 1, bit 2 and common
    // key 17. The common key stays down until both sides are up: Shift left down, Shift right
    // down, Shift left up leaves sides_[0] == 2, so key 16 stays down.
    if (vk >= 160 && vk <= 165) {
        const int kind = (vk - 160) / 2;  // Shift, Ctrl, Alt
        const uint8_t bit = static_cast<uint8_t>(1 << ((vk - 160) & 1));
        sides_[kind] = down ? (sides_[kind] | bit) : (sides_[kind] & ~bit);
        const int common = 16 + kind;
        if (sides_[kind]) live_.KeyDown(common);
        else live_.KeyUp(common);
    }
    if (down) live_.KeyDown(vk);
    else live_.KeyUp(vk);
}

void TSdlInputMapper::Apply(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL's key repeats are skipped, because the engine makes its own.
            if (e.key.repeat) break;  // repeats are the engine's own (750 ms)
            Key(e.key.keysym.scancode, e.type == SDL_KEYDOWN, e.key.timestamp);
            break;
        case SDL_MOUSEMOTION: live_.MoveTo(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons map to slots 1, 2, 4, 5 and 6. A button with no slot only moves the pointer.
            int slot = 0;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: slot = 1; break;
                case SDL_BUTTON_RIGHT: slot = 2; break;
                case SDL_BUTTON_MIDDLE: slot = 4; break;
                case SDL_BUTTON_X1: slot = 5; break;
                case SDL_BUTTON_X2: slot = 6; break;
                default: break;
            }
            // The position is set before the button changes, so a press is taken at the point
            // where it happened.
            live_.MoveTo(e.button.x, e.button.y);
            if (slot && e.type == SDL_MOUSEBUTTONDOWN) live_.KeyDown(slot);
            else if (slot) live_.KeyUp(slot);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // With a flipped wheel direction the value is negated, so a given sign always means
            // the same direction.
            const int32_t y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            live_.Wheel(y);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) live_.active = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                live_.active = false;
                ReleaseAll();  // keys let go elsewhere must not stay down here
            }
            break;
        // A composition is open while the editing text is not empty. An empty edit closes it.
        case SDL_TEXTEDITING: composing_ = e.edit.text[0] != '\0'; break;
        case SDL_TEXTINPUT:
            // Text committed from an open composition starts the window in which Key swallows the
            // following Enter.
            if (composing_) {
                committed_ = true;
                committedAt_ = e.text.timestamp;
            }
            composing_ = false;
            if (onText) onText(e.text.text);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // A controller that SDL fails to open is not kept.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // On removal, which holds the instance id. It is compared with each open pad's
            // joystick, and the first match is closed and erased.
            for (size_t i = 0; i < pads_.size(); ++i) {
                auto* pad = static_cast<SDL_GameController*>(pads_[i]);
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which) {
                    SDL_GameControllerClose(pad);
                    pads_.erase(pads_.begin() + static_cast<ptrdiff_t>(i));
                    break;
                }
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            using A = TPadInput::Axis;
            // The table follows SDL's axis order. Axis indices past the table are ignored.
            static constexpr A kAxes[] = {A::LeftX, A::LeftY, A::RightX, A::RightY, A::LeftTrigger, A::RightTrigger};
            if (e.caxis.axis < std::size(kAxes)) pad_.Move(kAxes[e.caxis.axis], e.caxis.value);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Buttons that PadButtonOfSdl does not map are not passed to pad_.
            if (const TPadButton b = PadButtonOfSdl(e.cbutton.button); b != TPadButton::None)
                pad_.Button(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default: break;
    }
}

}  // namespace zel
