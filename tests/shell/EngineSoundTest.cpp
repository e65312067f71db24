// The player's volumes as the engine's sound groups take them.
#include <gtest/gtest.h>

#include <array>

#include "platform/Clock.h"
#include "shell/EngineSound.h"
#include "shell/SystemConfigLib.h"
#include "sound/SoundDevice.h"

namespace zel {
namespace {

TEST(EngineSound, VolumeSettingsGiveTheThreeGroupLevels) {
    struct Case {
        const char* what;
        std::array<int32_t, 3> volume, mute, mul, want;
    };
    const Case cases[] = {
        {"defaults", {255, 255, 255}, {0, 0, 0}, {256, 256, 256}, {255, 255, 255}},
        {"half music", {128, 255, 255}, {0, 0, 0}, {256, 256, 256}, {128, 255, 255}},
        {"the game's multipliers", {200, 255, 100}, {0, 0, 0}, {128, 64, 256}, {100, 63, 100}},
        {"mutes", {255, 255, 255}, {1, 0, 1}, {256, 256, 256}, {0, 255, 0}},
        {"out of range", {255, -5, 1000}, {0, 0, 0}, {512, 256, 256}, {255, 0, 255}},
    };
    TDDSD7 device(nullptr);
    TFixedStepClock clock(1000);
    TSound sound(device, TSoundFiles{}, clock, 0x8000);
    for (const Case& c : cases) {
        TSystemData cfg;
        cfg.BGMVolume = c.volume[0], cfg.VOICEVolume = c.volume[1], cfg.SEVolume = c.volume[2];
        cfg.BGMMute = c.mute[0], cfg.VOICEMute = c.mute[1], cfg.SEMute = c.mute[2];
        cfg.MulBGMVolume = c.mul[0], cfg.MulVOICEVolume = c.mul[1], cfg.MulSEVolume = c.mul[2];
        ApplyVolumeSettings(sound, cfg);
        for (int32_t g = 0; g < 3; ++g) EXPECT_EQ(sound.GroupVolumeOf(g), c.want[static_cast<size_t>(g)]) << c.what << " " << g;
    }
}

}  // namespace
}  // namespace zel
