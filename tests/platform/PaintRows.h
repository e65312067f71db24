// Test helper for the display devices: a pattern drawn into the back buffer
// with its rows marked changed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/DisplayDevice.h"

namespace zel::test {

// Rows top..bottom (every step-th) get a pattern that differs per pixel.
inline void PaintRows(TDDDD7& d, uint32_t seed, int top, int bottom, int step = 1) {
    int pitch = 0;
    uint32_t* p = d.Lock(&pitch);
    ASSERT_NE(p, nullptr);
    const int w = pitch / 4;
    for (int y = top; y < bottom; y += step) {
        for (int x = 0; x < w; ++x) p[y * w + x] = (seed + uint32_t(x * 40503u + y * 977u)) | 0x01000000u;
        d.MarkRows(y, y + 1);
    }
    d.Unlock();
}

}  // namespace zel::test
