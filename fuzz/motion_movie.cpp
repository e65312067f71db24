// Motion movies (".m"): the whole input is a movie file. One that loads is
// shown as a picture at a handful of times (its start, inside, past its end,
// before it) and at the frame times of an animation key, the way the cell
// drawer asks; at most a few frames are decoded, so an input costs little.
#include <climits>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "anim/uARGB8888Movie.h"
#include "anim/uMovieDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    zelfuzz::ResetErrors();
    TARGB8888Movie movie;
    if (!movie.LoadFromBytes(std::vector<uint8_t>(data, data + size))) return 0;
    const TMotionMovie& m = movie.Movie();
    if (m.FrameCount() > 0 && movie.Image().Empty()) __builtin_trap();  // frame 0 decoded at load
    const int32_t d = m.Duration();
    for (const int32_t ms : {d / 3, d, INT32_MAX, -1, d / 2, d / 3}) {
        movie.SetTime(ms);
        if (m.FrameCount() > 0 && (m.CurrentFrame() < 0 || m.CurrentFrame() >= m.FrameCount())) __builtin_trap();
        const TARGB8888& img = movie.Image();
        // The picture shown is the bitmap of the frame decoded last.
        if (!img.Empty() && (img.Width() != m.Bitmap().Width() || img.Height() != m.Bitmap().Height()))
            __builtin_trap();
        if (m.DecodeCount() > 7) __builtin_trap();
    }
    return 0;
}
