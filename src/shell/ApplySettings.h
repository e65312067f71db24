// Applying all settings: how the engine takes up the player's settings after
// the configuration dialog closed, after a script changed one (the apply
// request) and at start-up. PlanApplyAll is a pure function from what the
// engine holds now and the settings to the effects, in the order they are
// carried out; TZelSystem carries them out.
#pragma once

#include <array>
#include <cstdint>

namespace zel {

struct TSystemData;

// What the engine holds now.
struct TAppliedState {
    bool fullScreen = false;
    int32_t colorMode = 1;
    // The group levels the sound holds: 0 music, 1 voices, 2 effects.
    std::array<int32_t, 3> groupLevels{255, 255, 255};
    uint64_t imageBudget = 0, waveBudget = 0;
};

struct TApplyEffects {
    // 1. The display is reset: full screen switched to fullScreen, the
    // colour mode set to colorMode.
    bool resetDisplay = false;
    bool fullScreen = false;
    int32_t colorMode = 1;
    // 2. All three group levels set and the playing sounds refreshed. A
    // level may exceed 255 (a multiplier above 256); the sound takes at
    // most 255 of it.
    bool setVolumes = false;
    std::array<int32_t, 3> groupLevels{};
    // 3. The font slots read again from the font settings (always).
    bool reloadFonts = true;
    // 4. The message window opacity of every animation's message layers.
    int32_t messageAlpha = 255;
    // 5. The cache budgets, each only when it changes.
    bool setImageBudget = false, setWaveBudget = false;
    uint64_t imageBudget = 0, waveBudget = 0;
    // 6. Archive checksum testing on or off.
    bool crcCheck = true;
};

// The level of one volume group: 0 while muted, else volume x multiplier /
// 256 (integer division), never below 0.
int32_t GroupLevel(int32_t mute, int32_t volume, int32_t multiplier);

TApplyEffects PlanApplyAll(const TAppliedState& now, const TSystemData& settings);

}  // namespace zel
