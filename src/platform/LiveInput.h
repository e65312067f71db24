// The live keyboard, pointer and pad state: 272 key slots (Windows
// virtual-key numbers), the pointer, the wheel and the focus, as the window's
// events (platform/SdlInput.h), the headless runner's input script and Inject
// write it. The engine's input device samples it once a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zel {

// What the platform reports now, in window pixels.
struct TLiveInput {
    static constexpr int kSlots = 272;

    // 1 while down. A key that went down since the last frame also stays
    // latched for that frame, so a tap between two frames is still seen.
    std::array<uint8_t, kSlots> down{};
    std::array<uint8_t, kSlots> latched{};
    int32_t pointerX = 0, pointerY = 0;
    bool pointerKnown = false;
    int32_t wheel = 0;   // steps since the last frame, positive away from the player
    bool active = true;  // the window has the input focus
    int32_t clientWidth = 640, clientHeight = 480;

    // Set by TInput for the window to carry out.
    bool cursorShown = true;
    bool warpPending = false;
    int32_t warpX = 0, warpY = 0;

    // Told of every key, button, pointer and wheel change made through the
    // calls below (an input recorder); the script's own injections tap and
    // write fields directly and are not reported.
    enum class Change : uint8_t { Move, Down, Up, Wheel };
    std::function<void(Change what, int32_t a, int32_t b)> onChange;
    // Called by the engine's input device just before it samples this state
    // (the game pad's stick moves the pointer for the time gone by).
    std::function<void()> beforeSample;

    void KeyDown(int slot);
    void KeyUp(int slot);
    // Steps of the wheel, positive away from the player.
    void Wheel(int32_t steps);
    // Down for the next frame, then up.
    void Tap(int slot);
    void MoveTo(int32_t x, int32_t y);
    // A key counts as down for the frame being sampled.
    bool Reads(int slot) const { return slot >= 0 && slot < kSlots && (down[size_t(slot)] | latched[size_t(slot)]); }
};

}  // namespace zel
