/*
 * Updates the key, pointer and wheel state and reports each change to onChange when one is set.
 */
#include "platform/LiveInput.h"

namespace zel {

void TLiveInput::KeyDown(int slot) {
    // Slot 0 and slots outside 1..271 are ignored.
    if (slot <= 0 || slot >= kSlots) return;
    down[size_t(slot)] = 1;
    latched[size_t(slot)] = 1;
    if (onChange) onChange(Change::Down, slot, 0);
}

void TLiveInput::KeyUp(int slot) {
    if (slot <= 0 || slot >= kSlots) return;
    down[size_t(slot)] = 0;
    if (onChange) onChange(Change::Up, slot, 0);
}

void TLiveInput::Wheel(int32_t steps) {
    wheel += steps;
    if (onChange && steps != 0) onChange(Change::Wheel, steps, 0);
}

void TLiveInput::Tap(int slot) {
    if (slot <= 0 || slot >= kSlots) return;
    // Tap only latches the slot, so the key never reads as held and onChange is not told.
    latched[size_t(slot)] = 1;
}

void TLiveInput::MoveTo(int32_t x, int32_t y) {
    pointerX = x;
    pointerY = y;
    pointerKnown = true;
    if (onChange) onChange(Change::Move, x, y);
}

}  // namespace zel
