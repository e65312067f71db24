// The one rectangle of the engine: left and top inside, right and bottom
// outside (a rectangle [left, right) x [top, bottom)), as layouts, blits,
// hit tests and dialogs all give them.
#pragma once

#include <cstdint>

namespace zel {

struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const TRect&) const = default;
};

}  // namespace zel
