// Message text on arbitrary bytes: the first byte's low bit picks vertical
// text and its next bit typing at once; the rest is added as text to a window
// (codes, ruby, waits, limits, page turns and all) and typed to the end, step
// by step clicking whenever the page is full, or at once; then what it left
// is replayed as after a load.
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
    if (size < 1 || size > 257) return 0;
    // One direction and one way of typing an input: all of them in every
    // input cost several times as much and reach nothing more, since the
    // flag byte reaches each.
    const bool vertical = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    HalfRaster raster;
    TFontTable fonts(raster);
    // Unsupersampled glyphs: a character size set by a code may reach the
    // largest glyph cell, and supersampling only multiplies the rendering
    // of such a glyph, which this target does not fuzz.
    for (int slot = 0; slot < TFontTable::kSlots; ++slot)
        fonts.SetSystemFont(slot, "Face", 0, false, 1, DefaultDecoration());
    TMessageServices services;
    services.fonts = &fonts;
    TAnimationResources res;
    TMessageLib win(nullptr, res, nullptr, &services);
    win.SetSizeNow(8, 8);
    win.SetArea(0, 0, 48, 32);
    win.SetHangOffset(8);
    if (vertical) win.SetVertical(true);
    win.AddText(text);
    if (data[0] & 2) {
        win.Finish();
    } else {
        // A character takes at most a few steps (a wrap, a page turn, a
        // wait); a text that stops making progress is not stepped for long.
        const size_t steps = 4 * text.size() + 64;
        for (size_t i = 0; i < steps && !win.Step(false); ++i) {
            if (win.State() == TMessageLib::kPageFull) win.Click(1);
            if (win.WaitLeft() > 0) win.Update(1, 1000);
        }
    }
    const std::string pending = win.PendingText();
    win.ReplayText(pending, pending.size() / 2);
    win.Finish();
    return 0;
}
