// One input event as the engine's modal dialogs read it, whether it came
// from the game window (platform/SdlDialogInput.h), a scripted dialog host
// or a test.
#pragma once

#include <cstdint>
#include <string>

namespace zel {

struct TKitEvent {
    enum Kind : uint8_t {
        Move,     // pointer at (x, y)
        Down,     // button pressed at (x, y); key 0 left, 1 right
        Up,       // button let go at (x, y)
        Key,      // key = virtual-key code; shift held
        Text,     // committed text (UTF-8)
        Compose,  // the IME's composition so far (UTF-8; empty when it ends)
        Wheel,    // key = steps, positive away from the player
        Close,    // the window was asked to close
    };
    TKitEvent() = default;
    explicit TKitEvent(Kind k) : kind(k) {}
    Kind kind = Move;
    int32_t x = 0, y = 0;
    int32_t key = 0;
    bool shift = false;
    std::string text;
};

}  // namespace zel
