// Facts about the display and the sound output as SDL reports them, for the
// engine's system information.
#pragma once

#include <cstdint>
#include <string>

namespace zel {

struct TDisplayMode {
    std::string name;  // UTF-8 (the video driver and display name)
    int32_t width = 0, height = 0, bitsPerPixel = 0, refresh = 0;
};

// The desktop mode of the first display; false when no video is open (a
// headless run).
bool CurrentDisplayMode(TDisplayMode& mode);
// The audio driver SDL plays through; empty when no sound is open.
std::string CurrentAudioDriver();

}  // namespace zel
