// The result codes the system menu hands the engine, one per action word of
// its layout (the engine performs the action), shared by the menu and the
// engine's menu frame.
#pragma once

#include <cstdint>

namespace zel {

enum class MenuResult : uint8_t {
    None = 0,
    Cancel = 1,  // "cancel", and Esc, Backspace, Enter or the right button
    Load = 2,
    Save = 3,
    Log = 4,
    Text = 5,
    View = 6,
    Skip = 7,
    Auto = 8,
    LogSkip = 9,
    Screen = 10,
    Config = 11,
    Exit = 12,
    Reset = 13,
    QuickSave = 14,
    QuickLoad = 15,
    SelectLoad = 16,
    SceneReturn = 17,
    SceneSkipLoad = 18,
    SceneSkipNoLoad = 19,
};

}  // namespace zel
