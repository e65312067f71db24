// The integer proportional clip that the scaling filters (BilinearDraw,
// ReduceDraw) share: a destination rectangle and the source rectangle it
// shows are cut to the destination and then to the source, each cut moving
// the other rectangle's edges in proportion. Arithmetic is 64-bit and every
// division truncates toward zero.
#pragma once

#include <cstdint>

namespace zel {

struct TScaleRects {
    int64_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    int64_t srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
};

// Orders both rectangles, cuts them to a destination of dw x dh and a source
// of sw x sh. False when nothing is left to draw; on true every side of
// both rectangles is at least one pixel long and lies inside its image.
bool ProportionalClip(TScaleRects& r, int64_t sw, int64_t sh, int64_t dw, int64_t dh);

}  // namespace zel
