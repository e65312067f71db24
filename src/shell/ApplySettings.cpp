/*
 * Turns the player's settings into the effects TZelSystem carries out, comparing them with what
 * the engine holds now so that the display reset, the volume change and each cache budget are
 * flagged only when they differ.
 */
#include "shell/ApplySettings.h"

#include <algorithm>

#include "shell/SystemConfigLib.h"
#include "storage/uCache.h"

namespace zel {

int32_t GroupLevel(int32_t mute, int32_t volume, int32_t multiplier) {
    if (mute == 1) return 0;
    // Computed in 64 bits: a level is an int, never a byte that wraps.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{volume} * multiplier / 256, 0, INT32_MAX));
}

TApplyEffects PlanApplyAll(const TAppliedState& now, const TSystemData& s) {
    TApplyEffects fx;
    fx.fullScreen = s.FullScreen == 1;
    fx.colorMode = s.ColorMode;
    // Switching full screen on or off always resets; staying in full screen, a new colour mode
    // resets too; in a window a colour mode change alone resets nothing.
    fx.resetDisplay = fx.fullScreen != now.fullScreen || (now.fullScreen && s.ColorMode != now.colorMode);
    // Example: volume 200 with multiplier 384 gives 200*384/256 = 300, above 255; muted gives 0
    // whatever the volume.
    fx.groupLevels = {GroupLevel(s.BGMMute, s.BGMVolume, s.MulBGMVolume),
                      GroupLevel(s.VOICEMute, s.VOICEVolume, s.MulVOICEVolume),
                      GroupLevel(s.SEMute, s.SEVolume, s.MulSEVolume)};
    fx.setVolumes = fx.groupLevels != now.groupLevels;
    fx.messageAlpha = s.MessageAlpha;
    const TCacheBudgets budgets = CacheBudgetsFor(s.CacheSize);
    fx.imageBudget = budgets.images;
    fx.waveBudget = budgets.waves;
    fx.setImageBudget = budgets.images != now.imageBudget;
    fx.setWaveBudget = budgets.waves != now.waveBudget;
    fx.crcCheck = s.CRCCheck == 1;
    return fx;
}

}  // namespace zel
