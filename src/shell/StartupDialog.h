// The start-up settings dialog as the engine shows it: TStartupMenu in the
// game window once the display exists, before the game is built, drawn on
// black with the outline font and fed kit events from the window's input
// until "起動" or "終了" (closing the window, or a quit signal, is "終了").
// A headless run has no player to ask: it starts with the settings as they
// are.
#pragma once

namespace zel {

class IGameFiles;
struct TPlatform;

// True to start the game (the settings as the player left them), false to
// quit (the settings as they were).
bool RunStartupMenu(const TPlatform& platform, IGameFiles& files);

}  // namespace zel
