// Message text on arbitrary bytes: the bytes are added as text to a window
// (codes, ruby, waits, limits, page turns and all) and typed step by step to
// the end, in horizontal and vertical text, clicking whenever the page is
// full; then typed again at once and replayed as after a load.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "anim/AnimationBmpLib.h"
#include "anim/MessageLib.h"
#include "graphics/ARGB8888Font.h"

namespace {

struct HalfRaster : zel::IGlyphRasterizer {
    zel::TTextSize Render(const zel::TGlyphRequest& r, uint8_t* bm, int32_t w, int32_t h) override {
        if (w > 0 && h > 0) bm[0] = 1;
        return {r.code <= 0xFF ? w / 2 : w, h};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    zelfuzz::ResetErrors();
    // The work grows with the text, the size of the characters and the
    // area (a line may scroll the whole layer): a quarter kilobyte of text in
    // a 48x32 window that starts with 8x8 characters reaches every code and
    // layout path a longer text, a larger window or larger characters do
    // ("[s]" codes still set any size), at a cost that lets the fuzzer run.
    if (size > 256) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    HalfRaster raster;
    TFontTable fonts(raster);
    TMessageServices services;
    services.fonts = &fonts;
    TAnimationResources res;
    // One window for both passes: every clear types the window's settings
    // again, and a window made and sized for each pass cost more than the
    // text did. The vertical pass starts from the settings the horizontal
    // one left, with 8x8 characters again.
    TMessageLib win(nullptr, res, nullptr, &services);
    win.SetSizeNow(8, 8);
    win.SetArea(0, 0, 48, 32);
    win.SetHangOffset(8);
    for (int vertical = 0; vertical < 2; ++vertical) {
        if (vertical) {
            win.SetSizeNow(8, 8);
            win.SetVertical(true);
        }
        win.AddText(text);
        // A character takes at most a few steps (a wrap, a page turn, a
        // wait); a text that stops making progress is not stepped for long.
        const size_t steps = 4 * size + 64;
        for (size_t i = 0; i < steps && !win.Step(false); ++i) {
            if (win.State() == TMessageLib::kPageFull) win.Click(1);
            if (win.WaitLeft() > 0) win.Update(1, 1000);
        }
        const std::string pending = win.PendingText();
        win.Clear();
        win.AddText(text);
        win.Finish();
        win.ReplayText(pending, pending.size() / 2);
        win.Finish();
    }
    return 0;
}
