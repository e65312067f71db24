// The sampling of the scaled game picture: nearest-neighbour (crisp) only
// where one game pixel covers a whole number of device pixels in the
// letterboxed picture.
#include <gtest/gtest.h>

#include "platform/SdlDisplay.h"

namespace zel {
namespace {

TEST(DisplayScale, WholePixelScaleOfTheLetterboxedPicture) {
    struct Case {
        int outW, outH, gameW, gameH;
        bool whole;
    };
    const Case cases[] = {
        {1280, 720, 1280, 720, true},    // scale 1
        {2560, 1440, 1280, 720, true},   // 2 (a 2x desktop)
        {1920, 1080, 1280, 720, false},  // 1.5
        {2560, 1600, 1280, 720, true},   // 2, bars above and below
        {2880, 1440, 1280, 720, true},   // 2, bars at the sides
        {1920, 1200, 1280, 720, false},  // 1.5 bound by the width
        {3840, 2160, 1280, 720, true},   // 3
        {800, 600, 1280, 720, false},    // shrunk
        {0, 0, 1280, 720, false},        // a minimized output
        {1280, 720, 0, 720, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholePixelScale(c.outW, c.outH, c.gameW, c.gameH), c.whole)
            << c.outW << "x" << c.outH << " for " << c.gameW << "x" << c.gameH;
}

}  // namespace
}  // namespace zel
