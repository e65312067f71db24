// The start-up settings dialog ("起動設定"), shown before the game starts
// unless the game skips it: the configuration dialog on the start-up pages
// "グラフィック" (screen mode, colour mode, frame limiter, interlace),
// "サウンド" (the streaming buffer length), "ゲームパッド" (the pad on or
// off, and "ボタン設定" for the pad settings window of PadMenuLib.h),
// "オプション" (movie decoder, archive checksums, surface memory, each
// where the game offers it) and "情報" (the system report), with "起動" to
// start and "終了" to quit without starting.
//
// Stream buffer lengths offered: 32, 64, 128 and 256 KiB; a stored length
// between two items shows the nearer one.
#pragma once

#include "screens/ZelConfigLib.h"

namespace zel {

class TStartupMenu final : public TZelConfig {
public:
    TStartupMenu(TZelConfigParts parts, const TKitPainter& painter) : TZelConfig(Startup(std::move(parts)), painter) {}

private:
    static TZelConfigParts Startup(TZelConfigParts parts) {
        parts.startup = true;
        return parts;
    }
};

}  // namespace zel
