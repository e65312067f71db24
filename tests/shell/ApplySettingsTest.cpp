// Applying all settings as a table: the state the engine holds and the
// settings in, the effects out.
#include <gtest/gtest.h>

#include "shell/ApplySettings.h"
#include "shell/SystemConfigLib.h"

using namespace zel;

namespace {

// Each case starts from default settings and a default TAppliedState as the engine's current
// state, so any field a case sets counts as a change that PlanApplyAll must act on.
TEST(ApplySettings, EffectsFollowTheSettingsAndOnlyChangesAreApplied) {
    // Plain function pointers are enough because every lambda in the table is captureless and
    // converts to one.
    struct Case {
        const char* what;
        void (*set)(TSystemData&);
        void (*check)(const TApplyEffects&);
    };
    const Case cases[] = {
        {"nothing changed", [](TSystemData&) {},
         [](const TApplyEffects& fx) {
             EXPECT_FALSE(fx.resetDisplay);
             EXPECT_FALSE(fx.setVolumes);
             EXPECT_FALSE(fx.setImageBudget);
             EXPECT_FALSE(fx.setWaveBudget);
             // Fonts are reloaded and checksum checking follows the default setting even when
             // nothing else changed, so these two are on without any setting being touched.
             EXPECT_TRUE(fx.reloadFonts);
             EXPECT_TRUE(fx.crcCheck);
             EXPECT_EQ(fx.messageAlpha, 255);
         }},
        {"full screen on", [](TSystemData& s) { s.FullScreen = 1; },
         [](const TApplyEffects& fx) {
             EXPECT_TRUE(fx.resetDisplay);
             EXPECT_TRUE(fx.fullScreen);
         }},
        {"colour mode in a window", [](TSystemData& s) { s.ColorMode = 0; },
         [](const TApplyEffects& fx) { EXPECT_FALSE(fx.resetDisplay); }},
        {"music at 128", [](TSystemData& s) { s.BGMVolume = 128; },
         [](const TApplyEffects& fx) {
             EXPECT_TRUE(fx.setVolumes);
             // The three group levels are ordered music, voice, effects; only the music entry
             // moves here.
             EXPECT_EQ(fx.groupLevels, (std::array<int32_t, 3>{128, 255, 255}));
         }},
        {"voices muted", [](TSystemData& s) { s.VOICEMute = 1; },
         [](const TApplyEffects& fx) {
             // A mute sets that group's level to zero and leaves the others at 255.
             EXPECT_EQ(fx.groupLevels, (std::array<int32_t, 3>{255, 0, 255}));
         }},
        {"multipliers: 200 x 128 / 256, and 255 x 512 / 256 stays 510",
         [](TSystemData& s) {
             s.SEVolume = 200;
             s.MulSEVolume = 128;
             s.MulBGMVolume = 512;
         },
         [](const TApplyEffects& fx) {
             // Effects become 200 x 128 / 256 = 100; music becomes 255 x 512 / 256 = 510, which
             // the plan passes on without limiting it to 255.
             EXPECT_EQ(fx.groupLevels, (std::array<int32_t, 3>{510, 255, 100}));
         }},
        {"30 MiB of cache: 5 MiB for sounds", [](TSystemData& s) { s.CacheSize = 30 * 0x100000; },
         [](const TApplyEffects& fx) {
             EXPECT_TRUE(fx.setImageBudget);
             EXPECT_EQ(fx.imageBudget, 30u * 0x100000);
             // The sound budget is the cache size divided by six: 30 MiB / 6 = 5 MiB.
             EXPECT_EQ(fx.waveBudget, 5u * 0x100000);
         }},
        {"60 MiB of cache: 8 MiB for sounds, not 10", [](TSystemData& s) { s.CacheSize = 60 * 0x100000; },
         [](const TApplyEffects& fx) {
             EXPECT_EQ(fx.imageBudget, 60u * 0x100000);
             // 60 MiB / 6 would be 10 MiB, but the sound budget is capped at 8 MiB (0x800000).
             EXPECT_EQ(fx.waveBudget, 0x800000u);
         }},
        {"opacity and checksums",
         [](TSystemData& s) {
             s.MessageAlpha = 90;
             s.CRCCheck = 0;
         },
         [](const TApplyEffects& fx) {
             EXPECT_EQ(fx.messageAlpha, 90);
             EXPECT_FALSE(fx.crcCheck);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSystemData s;
        c.set(s);
        // Planning only reads the held state and the settings; nothing is applied here.
        c.check(PlanApplyAll(TAppliedState{}, s));
    }
}

// A differing colour mode resets the display only when full screen is both wanted and already
// held; in a window it never does.
TEST(ApplySettings, TheDisplayResetsForTheColourModeOnlyInFullScreen) {
    TSystemData s;
    s.FullScreen = 1;
    s.ColorMode = 0;
    TAppliedState now;
    now.fullScreen = true;
    now.colorMode = 1;
    EXPECT_TRUE(PlanApplyAll(now, s).resetDisplay);
    now.colorMode = 0;
    // The same colour mode as the one held means nothing to reset.
    EXPECT_FALSE(PlanApplyAll(now, s).resetDisplay);
    // Budgets already in place are not set again.
    s.CacheSize = 0xA00000;
    now.imageBudget = 0xA00000;
    // 0xA00000 / 6 rounds down to 1747626 bytes, the same value the plan derives, so neither
    // budget counts as a change.
    now.waveBudget = 0xA00000 / 6;
    const TApplyEffects fx = PlanApplyAll(now, s);
    EXPECT_FALSE(fx.setImageBudget);
    EXPECT_FALSE(fx.setWaveBudget);
}

}  // namespace
