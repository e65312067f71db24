// The window icon's file: any bytes either give a picture within the icon
// size limit or are refused.
#include <cstdint>

#include "graphics/ARGB8888Lib.h"
#include "graphics/IcoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zel::TARGB8888 img;
    if (zel::DecodeIco(data, size, img) && (img.Width() > 1024 || img.Height() > 1024 || img.Empty()))
        __builtin_trap();
    return 0;
}
