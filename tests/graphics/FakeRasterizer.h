// A glyph rasteriser for tests: every character is a box of ink over its
// cell (a single-byte code half the cell wide unless told otherwise), one
// code can be made a character no face has, and every request is kept.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/ARGB8888Font.h"

namespace zeltest {

struct TFakeRasterizer : zel::IGlyphRasterizer {
    uint8_t ink = 0x80;
    bool halfWidthSingles = true;
    uint32_t missingCode = 0;  // 0: every character is drawn
    std::vector<zel::TGlyphRequest> calls;

    zel::TTextSize Render(const zel::TGlyphRequest& r, uint8_t* bm, int32_t w, int32_t h) override {
        calls.push_back(r);
        if (missingCode != 0 && r.code == missingCode) return {};
        const int32_t inkW = halfWidthSingles && r.code <= 0xFF ? w / 2 : w;
        for (int32_t y = 0; y < h; ++y) std::memset(bm + size_t(y) * size_t(w), ink, size_t(inkW));
        return {inkW, h};
    }
};

}  // namespace zeltest
