// Kit events as the game window hands them to its dialogs, for the tests of
// the dialogs drawn with the kit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/KitEvent.h"

namespace zel::kittest {

inline TKitEvent Key(int32_t vk, bool shift = false) {
    TKitEvent e{TKitEvent::Key};
    e.key = vk;
    e.shift = shift;
    return e;
}

inline TKitEvent Text(std::string utf8) {
    TKitEvent e{TKitEvent::Text};
    e.text = std::move(utf8);
    return e;
}

inline TKitEvent Mouse(TKitEvent::Kind kind, int32_t x, int32_t y) {
    TKitEvent e{kind};
    e.x = x;
    e.y = y;
    return e;
}

}  // namespace zel::kittest
