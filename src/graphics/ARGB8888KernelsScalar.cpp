// The reference row kernels: one pixel and one channel at a time, written
// from the pixel formulas as they read. Slow, but every vector kernel is
// checked against these.
#include <cstdint>

#include "graphics/ARGB8888Kernels.h"

namespace zel {
namespace {

int Channel(uint32_t px, int c) { return static_cast<int>((px >> (8 * c)) & 0xFF); }

int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Division by 128 rounding toward minus infinity.
int FloorDiv128(int v) { return v >= 0 ? v / 128 : -((-v + 127) / 128); }

// The colour stage of a blit applied to one source pixel.
uint32_t ColourStage(uint32_t px, uint32_t mul, uint32_t add) {
    // A multiplier is applied only when mul is not all ones: even a channel factor of 255 darkens
    // (255 * 255 >> 8 = 254), so all ones is the one value that leaves the pixel unchanged.
    const bool mulOn = mul != 0xFFFFFFFFu;
    // Only the B, G and R bytes of add count, because alpha never gets the add step; an add of
    // 0xFF000000 is treated as off.
    const bool addOn = (add & 0xFFFFFFu) != 0;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        int v = Channel(px, c);
        if (mulOn) v = (v * Channel(mul, c)) >> 8;
        if (addOn && c != 3) {
            v += Channel(add, c);
            if (v > 255) v = 255;
        }
        out |= static_cast<uint32_t>(v) << (8 * c);
    }
    return out;
}

// k comes from the source alpha: sA = 255 gives k = 0, so the result is s; sA = 0 gives k = 127,
// so s = 0 over d = 255 yields 0 + floor(255 * 127 / 128) = 253.
int BlendChannel(int mode, int s, int d, int sA) {
    const int k = (255 - sA) >> 1;
    int r = s;
    switch (mode) {
        // With d < s the product is negative and floor rounds it down: s = 255, d = 0, k = 127
        // gives -32385, FloorDiv128 gives -254, and r is 1.
        case 2: r = s + FloorDiv128((d - s) * k); break;
        case 3: {
            const int sp = (s * sA) >> 8;
            r = sp + d - ((sp * d) >> 8);
            break;
        }
        case 4: {
            const int m = (s * d) >> 8;
            r = m + FloorDiv128((d - m) * k);
            break;
        }
        case 5: {
            const int x = s > d ? s - d : d - s;
            r = x + FloorDiv128((d - x) * k);
            break;
        }
        case 6: {
            const int x = s > d ? s : d;
            r = x + FloorDiv128((d - x) * k);
            break;
        }
        case 7: {
            const int x = s < d ? s : d;
            r = x + FloorDiv128((d - x) * k);
            break;
        }
        // Mode 8 is where the sum can pass 255 (200 + 100), which the final ClampByte cuts to 255.
        case 8: r = ((s * sA) >> 8) + d; break;
        default: r = s; break;
    }
    return ClampByte(r);
}

// One source pixel (after the colour stage) over one destination pixel.
uint32_t BlendPixel(int mode, uint32_t s, uint32_t d) {
    const int sA = Channel(s, 3);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        // In mode 5 the destination alpha is read as 0, so the result alpha is x + floor(-x * k /
        // 128) with x = sA.
        const int dc = (mode == 5 && c == 3) ? 0 : Channel(d, c);
        out |= static_cast<uint32_t>(BlendChannel(mode, Channel(s, c), dc, sA)) << (8 * c);
    }
    return out;
}

// No clamp is needed: with k in 0..127 the step is never larger than o - s, so the result stays
// between s and o.
uint32_t Fade(uint32_t s, uint32_t o, int k) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int sc = Channel(s, c);
        out |= static_cast<uint32_t>(sc + FloorDiv128((Channel(o, c) - sc) * k)) << (8 * c);
    }
    return out;
}

void BlendRow(uint32_t* dst, const uint32_t* src, int32_t pairs, uint8_t mode, uint32_t mul, uint32_t add) {
    const int m = KernelBlendMode(mode);
    for (int64_t p = 0; p < pairs; ++p) {
        const uint32_t s0 = src[2 * p], s1 = src[2 * p + 1];
        // The skip test uses the raw source alpha before the colour stage. One transparent pixel
        // paired with a visible one is still blended.
        if ((s0 >> 24) == 0 && (s1 >> 24) == 0) continue;
        dst[2 * p] = BlendPixel(m, ColourStage(s0, mul, add), dst[2 * p]);
        dst[2 * p + 1] = BlendPixel(m, ColourStage(s1, mul, add), dst[2 * p + 1]);
    }
}

void ColourRow(uint32_t* out, const uint32_t* in, int32_t pairs, uint32_t colour, uint8_t mode) {
    const int m = KernelBlendMode(mode);
    // The colour skips the colour stage. Each in[i] is read before out[i] is written, so out may
    // be in.
    for (int64_t i = 0; i < 2 * int64_t{pairs}; ++i) out[i] = BlendPixel(m, colour, in[i]);
}

void CrossFadeRow(uint32_t* dst, const uint32_t* src, const uint32_t* other, int32_t pairs, int32_t k) {
    for (int64_t i = 0; i < 2 * int64_t{pairs}; ++i) dst[i] = Fade(src[i], other[i], k);
}

void RuleRow(uint32_t* dst, const uint32_t* src, const uint32_t* other, int32_t pairs, int32_t t) {
    for (int64_t i = 0; i < 2 * int64_t{pairs}; ++i) {
        // The ramp spans 32 alpha levels. For t = 100 and sA = 110, v = 80 and k = 40. sA <= t
        // keeps src, and sA >= t + 32 gives k = 127.
        int v = 8 * (Channel(src[i], 3) - t);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        dst[i] = Fade(src[i], other[i], v >> 1);
    }
}

void HalfBlendRow(uint32_t* dst, const uint32_t* src, int32_t pairs) {
    for (int64_t i = 0; i < 2 * int64_t{pairs}; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
            out |= static_cast<uint32_t>((Channel(src[i], c) >> 1) + (Channel(dst[i], c) >> 1)) << (8 * c);
        dst[i] = out;
    }
}

void ToSurface32Row(uint32_t* dst, const uint32_t* src, int32_t pairs) {
    // The alpha byte is forced to 0xFF on every pixel.
    for (int64_t i = 0; i < 2 * int64_t{pairs}; ++i) dst[i] = src[i] | 0xFF000000u;
}

void ToSurface16Row(uint16_t* dst, const uint32_t* src, int32_t groups, bool rgb565) {
    for (int64_t i = 0; i < 4 * int64_t{groups}; ++i) {
        const uint32_t r = static_cast<uint32_t>(Channel(src[i], 2));
        const uint32_t g = static_cast<uint32_t>(Channel(src[i], 1));
        const uint32_t b = static_cast<uint32_t>(Channel(src[i], 0));
        // White becomes 0xFFFF in 5-6-5 and 0x7FFF in 5-5-5; the low bits of each channel are
        // dropped.
        dst[i] = static_cast<uint16_t>(rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                              : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
}

void ToSurface24Row(uint8_t* dst, const uint32_t* src, int32_t pixels) {
    for (int64_t i = 0; i < pixels; ++i) {
        dst[3 * i] = static_cast<uint8_t>(Channel(src[i], 0));
        dst[3 * i + 1] = static_cast<uint8_t>(Channel(src[i], 1));
        dst[3 * i + 2] = static_cast<uint8_t>(Channel(src[i], 2));
    }
}

// A window of 2 * rx + 1 columns slides along the row: the column entering
// on the right is added, the one leaving on the left taken away.
void BoxRow(uint32_t* out, const uint32_t* col, int32_t w, int32_t rx, uint32_t area) {
    const int64_t last = w - 1;
    auto at = [&](int64_t x, int c) { return col[4 * (x < 0 ? 0 : x > last ? last : x) + c]; };
    // The first window: column 0 repeated rx + 1 times, the columns to its
    // right, and the last column for whatever of the window lies beyond it.
    uint32_t sum[4] = {};
    // inner and beyond handle a window wider than the row. For w = 3 and rx = 4, column 0 counts 5
    // times, column 1 once and column 2 three times, 9 = 2 * 4 + 1 columns in all.
    const int64_t inner = rx < last ? rx : last, beyond = rx > last ? rx - last : 0;
    for (int c = 0; c < 4; ++c) {
        sum[c] = at(0, c) * static_cast<uint32_t>(rx + 1) + at(last, c) * static_cast<uint32_t>(beyond);
        for (int64_t i = 1; i <= inner; ++i) sum[c] += at(i, c);
    }
    for (int64_t x = 0; x < w; ++x) {
        uint32_t px = 0;
        for (int c = 0; c < 4; ++c) {
            px |= (sum[c] / area) << (8 * c);
            // The sum moves on only after pixel x is stored. A negative difference wraps in
            // unsigned arithmetic, but the true sum is never negative, so the wrapped sum is still
            // right.
            sum[c] += at(x + rx + 1, c) - at(x - rx, c);
        }
        out[x] = px;
    }
}

void BoxColumnsRow(uint32_t* col, const uint32_t* add, const uint32_t* sub, int32_t w) {
    for (int64_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) col[4 * x + c] += static_cast<uint32_t>(Channel(add[x], c) - Channel(sub[x], c));
}

// The weights add up to 127 but the shift divides by 128, so two inputs of 255 give 253.
int Mix127(int p0, int p1, int t) { return (p0 * (127 - t) + p1 * t) >> 7; }

void BilinearRow(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int32_t n, int64_t fx0, int64_t xs,
                 int64_t lastCol, uint32_t ty) {
    for (int64_t i = 0; i < n; ++i) {
        // c1 stops at lastCol so the right edge never reads beyond it. tx is the top 7 bits of the
        // 10-bit fraction: fx = 1536 gives c = 1 and tx = 64.
        const int64_t fx = fx0 + i * xs, c = fx >> 10, c1 = c >= lastCol ? lastCol : c + 1;
        const int tx = static_cast<int>((fx >> 3) & 0x7F);
        uint32_t px = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int h0 = Mix127(Channel(row0[c], ch), Channel(row0[c1], ch), tx);
            const int h1 = Mix127(Channel(row1[c], ch), Channel(row1[c1], ch), tx);
            px |= static_cast<uint32_t>(Mix127(h0, h1, static_cast<int>(ty))) << (8 * ch);
        }
        out[i] = px;
    }
}

// The entries follow the field order of TPixelKernels.
constexpr TPixelKernels kScalar = {
    "scalar",       BlendRow,       ColourRow,      CrossFadeRow, RuleRow,       HalfBlendRow,
    ToSurface32Row, ToSurface16Row, ToSurface24Row, BoxRow,       BoxColumnsRow, BilinearRow,
};

}  // namespace

const TPixelKernels& ScalarKernels() { return kScalar; }

// The SIMD tables share the 24-bit conversion: three-byte pixels gain nothing
// from the vector units without byte shuffles, and the format is rare.
void ScalarToSurface24Row(uint8_t* dst, const uint32_t* src, int32_t pixels) { ToSurface24Row(dst, src, pixels); }

}  // namespace zel
