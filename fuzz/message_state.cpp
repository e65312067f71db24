// A message window's saved state on arbitrary bytes: the bytes follow a
// valid image-object state (so the message block itself is what varies), and
// a window that loads them must then type, turn pages and save again.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "anim/AnimationBmpLib.h"
#include "anim/MessageLib.h"
#include "base/ByteFields.h"
#include "base/MemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    zelfuzz::ResetErrors();
    // Every clear, page turn and redraw works on the whole text layer, as
    // large as the saved area (up to a full picture): an area the window
    // takes is kept to 128x128, which reaches every path a larger one does.
    // An area it refuses costs nothing and is still read.
    if (size >= 26) {
        const int64_t w = std::max<int64_t>(0, int64_t{GetI32(data + 18)} - GetI32(data + 10));
        const int64_t h = std::max<int64_t>(0, int64_t{GetI32(data + 22)} - GetI32(data + 14));
        // The sides first: a side past the limit is refused, and two such
        // sides would overflow their product.
        if (w <= TMessageLib::kMaxLayerSide && h <= TMessageLib::kMaxLayerSide && w * h > 128 * 128) return 0;
    }
    TAnimationResources res;
    static const std::string image = [] {
        TAnimationResources r;
        TImageLib img(nullptr, r);
        TMemoryStream s;
        img.SaveState(s);
        const auto& b = s.Bytes();
        return std::string(b.begin(), b.end());
    }();
    std::string bytes = image;
    bytes.append(reinterpret_cast<const char*>(data), size);
    TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TMessageLib win(nullptr, res);
    if (!win.LoadState(in)) return 0;
    // A character takes at most a few steps; a page that stops making
    // progress is not stepped for long.
    const size_t steps = std::min<size_t>(2000, 4 * size + 64);
    for (size_t i = 0; i < steps && !win.Step(false); ++i)
        if (win.State() == TMessageLib::kPageFull) win.Click(1);
    win.Finish();
    TMemoryStream out;
    win.SaveState(out);
    return 0;
}
