/*
 * Reads the desktop mode of display 0 and the current audio driver from SDL, answering false or
 * empty when the matching SDL subsystem was never initialised.
 */
#include "platform/SystemFacts.h"

#include <SDL.h>

namespace zel {

bool CurrentDisplayMode(TDisplayMode& mode) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetNumVideoDisplays() < 1) return false;
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* display = SDL_GetDisplayName(0);
    // The display name follows the driver after one space only when it is non-empty, so without
    // one the name is the driver alone.
    mode.name = std::string(driver ? driver : "") + (display && *display ? std::string(" ") + display : std::string());
    mode.width = m.w;
    mode.height = m.h;
    mode.bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
    mode.refresh = m.refresh_rate;
    return true;
}

std::string CurrentAudioDriver() {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) return {};
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}

}  // namespace zel
