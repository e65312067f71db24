// The whole-image filters of TARGB8888: tone tables (levels, brightness and
// contrast, gamma, saturation, colour filters), mirroring, the box blur, the
// bilinear zoom and the box-filter reduction of the save thumbnails.
//
// They touch every pixel of the current buffer and ignore the pair rule and
// interlaced drawing. The tone filters are table lookups; the rows of the
// blur and the zoom run through the row kernels (ARGB8888Kernels.h), whose
// scalar table is the reference the vector ones are tested against. Float
// steps (the level slopes, gamma, the zoom rectangle) are single-precision
// values whose products are formed in double precision and then rounded
// half to even, so a picture comes out the same on every machine.
#include "graphics/ARGB8888Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/IntMath.h"
#include "graphics/ARGB8888Kernels.h"
#include "graphics/ARGB8888Lib.h"

namespace zel {
namespace {

using TToneTable = TARGB8888::TToneTable;

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The table of Levels: inLow..inHigh onto outLow..outHigh.
TToneTable LevelsTable(int64_t inLow, int64_t outLow, int64_t inHigh, int64_t outHigh) {
    TToneTable t{};
    if (outLow == outHigh) {
        t.fill(ClampByte(outLow));
    } else if (inLow == inHigh) {
        for (int i = 0; i < 256; ++i) t[i] = i < inLow ? 0 : 255;
    } else {
        const float slope =
            static_cast<float>(static_cast<double>(outHigh - outLow) / static_cast<double>(inHigh - inLow));
        const float intercept = static_cast<float>(static_cast<double>(outLow) - static_cast<double>(inLow) * slope);
        for (int i = 0; i < 256; ++i) t[i] = ClampByte(RoundHalfEven64(i * static_cast<double>(slope) + intercept));
    }
    return t;
}

// n / d for 0 <= n <= 255 * d, through one 128-bit multiply when d is small
// enough for the reciprocal to be exact, else a division. m = floor(2^64 / d)
// + 1 gives floor(n * m / 2^64) = n / d for every n < 2^64 / d, which holds
// for all such n while d < 2^27.
struct TDivider {
    uint64_t d, m = 0;
    explicit TDivider(uint64_t divisor) : d(divisor) {
        if (d >= 2 && d < (uint64_t{1} << 27))
            m = static_cast<uint64_t>((static_cast<unsigned __int128>(1) << 64) / d) + 1;
    }
    uint64_t operator()(uint64_t n) const {
        if (m != 0) return static_cast<uint64_t>((static_cast<unsigned __int128>(n) * m) >> 64);
        return d == 1 ? n : n / d;
    }
};

// Box radius beyond which sums could leave 64 bits; far wider than any
// picture, where the result no longer changes visibly.
constexpr int64_t kMaxBlurRadius = int64_t{1} << 22;

const uint32_t* RowOf(const TPixelBuffer& b, int64_t y) { return b.pixels + b.stride * y; }
uint32_t* RowOf(TPixelBuffer& b, int64_t y) { return b.pixels + b.stride * y; }

// Working memory of the filters, kept between calls: a blur or a zoom of a
// full screen would otherwise take fresh pages from the system every time.
TPixelVector& Scratch(size_t size) {
    thread_local TPixelVector pixels;
    pixels.resize(size);
    return pixels;
}

// A scratch area of a huge picture is not kept.
void TrimScratch() {
    TPixelVector& pixels = Scratch(0);
    if (pixels.capacity() > (size_t{1} << 22)) pixels.shrink_to_fit();
}

// One pass of the box filter from src into dst (same size, different
// pixels): every channel of dst is the sum over the (2rx + 1) x (2ry + 1)
// box around the pixel, edges repeated, divided by the box area. Column
// sums run down the picture and a window of them runs along each row, so
// the cost does not depend on the radii. This version keeps 64-bit sums for
// boxes too large for the row kernels' 32-bit ones.
void WideBoxPass(const TPixelBuffer& src, TPixelBuffer& dst, int64_t rx, int64_t ry) {
    const int32_t w = src.width, h = src.height;
    const TDivider div(static_cast<uint64_t>((2 * rx + 1) * (2 * ry + 1)));
    // Column sums of the four channels: at most 255 * (2 * 2^22 + 1) each.
    std::vector<uint32_t> col(static_cast<size_t>(w) * 4, 0);
    auto addRow = [&](int64_t y, int64_t times) {
        const uint32_t* p = RowOf(src, y);
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                col[size_t(x) * 4 + c] += static_cast<uint32_t>(times * ((p[x] >> (8 * c)) & 0xFF));
    };
    // The window of rows -ry..ry around row 0: row 0 ry + 1 times, rows 1..ry,
    // and the last row for whatever of them lies below the picture.
    addRow(0, ry + 1);
    for (int64_t y = 1; y <= std::min<int64_t>(ry, h - 1); ++y) addRow(y, 1);
    if (ry > h - 1) addRow(h - 1, ry - (h - 1));

    const int64_t inner = std::min<int64_t>(rx, w - 1), beyond = rx > w - 1 ? rx - (w - 1) : 0;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* out = RowOf(dst, y);
        uint64_t win[4];
        for (int c = 0; c < 4; ++c) {
            uint64_t sum = uint64_t(col[c]) * uint64_t(rx + 1);
            for (int64_t x = 1; x <= inner; ++x) sum += col[size_t(x) * 4 + c];
            sum += uint64_t(col[size_t(w - 1) * 4 + c]) * uint64_t(beyond);
            win[c] = sum;
        }
        for (int32_t x = 0; x < w; ++x) {
            out[x] = static_cast<uint32_t>(div(win[0]) | div(win[1]) << 8 | div(win[2]) << 16 | div(win[3]) << 24);
            const size_t in = size_t(std::min<int64_t>(x + rx + 1, w - 1)) * 4;
            const size_t gone = size_t(std::max<int64_t>(x - rx, 0)) * 4;
            for (int c = 0; c < 4; ++c) win[c] += uint64_t(col[in + c]) - uint64_t(col[gone + c]);
        }
        if (y + 1 < h) {
            const uint32_t* add = RowOf(src, std::min<int64_t>(y + ry + 1, h - 1));
            const uint32_t* sub = RowOf(src, std::max<int64_t>(y - ry, 0));
            for (int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    col[size_t(x) * 4 + c] += ((add[x] >> (8 * c)) & 0xFF) - ((sub[x] >> (8 * c)) & 0xFF);
        }
    }
}

// The same pass through the row kernels, for every box whose sums fit 32
// bits (255 * area below 2^32: all but absurd radii).
void BoxPass(const TPixelBuffer& src, TPixelBuffer& dst, int64_t rx, int64_t ry) {
    const int64_t area = (2 * rx + 1) * (2 * ry + 1);
    if (area > 0xFFFFFFFF / 255) return WideBoxPass(src, dst, rx, ry);
    const TPixelKernels& k = ActiveKernels();
    const int32_t w = src.width, h = src.height;
    thread_local std::vector<uint32_t> col;
    col.assign(static_cast<size_t>(w) * 4, 0);
    auto addRow = [&](int64_t y, uint32_t times) {
        const uint32_t* p = RowOf(src, y);
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) col[size_t(x) * 4 + c] += times * ((p[x] >> (8 * c)) & 0xFF);
    };
    addRow(0, static_cast<uint32_t>(ry + 1));
    for (int64_t y = 1; y <= std::min<int64_t>(ry, h - 1); ++y) addRow(y, 1);
    if (ry > h - 1) addRow(h - 1, static_cast<uint32_t>(ry - (h - 1)));
    for (int32_t y = 0; y < h; ++y) {
        k.boxRow(RowOf(dst, y), col.data(), w, static_cast<int32_t>(rx), static_cast<uint32_t>(area));
        if (y + 1 < h)
            k.boxColumnsRow(col.data(), RowOf(src, std::min<int64_t>(y + ry + 1, h - 1)),
                            RowOf(src, std::max<int64_t>(y - ry, 0)), w);
    }
}

// Bilinear scaling of the clipped rectangles r from src into dest.
void BilinearRows(const TPixelBuffer& src, TARGB8888& dest, const TScaleRects& r) {
    const int32_t sw = src.width, sh = src.height;
    // A target that does not reach every edge of the picture's own area
    // starts from transparent there.
    if (r.dx1 > 1 || r.dy1 > 1 || r.dx2 < sw - 2 || r.dy2 < sh - 2) {
        const int32_t fw = std::min(sw, dest.Width()), fh = std::min(sh, dest.Height());
        for (int32_t y = 0; y < fh; ++y) std::memset(dest.Row(y), 0, size_t(fw) * 4);
    }
    const int64_t dw = r.dx2 - r.dx1, dh = r.dy2 - r.dy1;
    const int64_t xs = (r.srcRight - r.srcLeft) * 1024 / dw, ys = (r.srcBottom - r.srcTop) * 1024 / dh;
    const TPixelKernels& k = ActiveKernels();
    for (int64_t j = 0; j < dh; ++j) {
        const int64_t fy = (r.srcTop << 10) + j * ys;
        const int64_t row = fy >> 10;
        const int64_t row1 = row >= sh - 1 ? row : row + 1;
        k.bilinearRow(dest.Row(static_cast<int32_t>(r.dy1 + j)) + r.dx1, RowOf(src, row), RowOf(src, row1),
                      static_cast<int32_t>(dw), r.srcLeft << 10, xs, sw - 1, static_cast<uint32_t>((fy >> 3) & 0x7F));
    }
}

int64_t Div128(__int128 n, int64_t d) { return static_cast<int64_t>(n / d); }

}  // namespace

bool ProportionalClip(TScaleRects& r, int64_t sw, int64_t sh, int64_t dw, int64_t dh) {
    if (r.srcRight < r.srcLeft) std::swap(r.srcLeft, r.srcRight);
    if (r.srcBottom < r.srcTop) std::swap(r.srcTop, r.srcBottom);
    if (r.dx2 < r.dx1) std::swap(r.dx1, r.dx2);
    if (r.dy2 < r.dy1) std::swap(r.dy1, r.dy2);
    auto sizesOk = [&r] {
        return r.srcRight - r.srcLeft > 0 && r.srcBottom - r.srcTop > 0 && r.dx2 - r.dx1 > 0 && r.dy2 - r.dy1 > 0;
    };
    if (!sizesOk()) return false;

    // The destination cut: the source edges move in proportion.
    {
        const int64_t cl = std::max<int64_t>(r.dx1, 0), ct = std::max<int64_t>(r.dy1, 0);
        const int64_t cr = std::min(r.dx2, dw), cb = std::min(r.dy2, dh);
        const int64_t ddx = r.dx2 - r.dx1, ddy = r.dy2 - r.dy1;
        const __int128 sl = r.srcLeft, st = r.srcTop, sr = r.srcRight, sb = r.srcBottom;
        r.srcLeft = Div128(sr * (cl - r.dx1) + (r.dx2 - cl) * sl, ddx);
        r.srcTop = Div128(sb * (ct - r.dy1) + (r.dy2 - ct) * st, ddy);
        r.srcRight = Div128(sr * (cr - r.dx1) + (r.dx2 - cr) * sl, ddx);
        r.srcBottom = Div128(sb * (cb - r.dy1) + (r.dy2 - cb) * st, ddy);
        r.dx1 = cl, r.dy1 = ct, r.dx2 = cr, r.dy2 = cb;
    }
    if (dw < r.dx1 || dh < r.dy1 || r.dx2 < 0 || r.dy2 < 0 || !sizesOk()) return false;

    // The source cut: the destination edges move in proportion.
    {
        const int64_t sl = std::max<int64_t>(r.srcLeft, 0), st = std::max<int64_t>(r.srcTop, 0);
        const int64_t sr = std::min(r.srcRight, sw), sb = std::min(r.srcBottom, sh);
        const int64_t dsx = r.srcRight - r.srcLeft, dsy = r.srcBottom - r.srcTop;
        const __int128 x1 = r.dx1, y1 = r.dy1, x2 = r.dx2, y2 = r.dy2;
        r.dx1 = Div128(x2 * (sl - r.srcLeft) + (r.srcRight - sl) * x1, dsx);
        r.dy1 = Div128(y2 * (st - r.srcTop) + (r.srcBottom - st) * y1, dsy);
        r.dx2 = Div128(x2 * (sr - r.srcLeft) + (r.srcRight - sr) * x1, dsx);
        r.dy2 = Div128(y2 * (sb - r.srcTop) + (r.srcBottom - sb) * y1, dsy);
        r.srcLeft = sl, r.srcTop = st, r.srcRight = sr, r.srcBottom = sb;
    }
    if (sw < r.srcLeft || sh < r.srcTop || r.srcRight < 0 || r.srcBottom < 0) return false;
    // A source cut can leave a destination side of no pixels (a wide source
    // onto a narrow target): nothing to draw, rather than a division by it.
    return sizesOk() && r.dx2 <= dw && r.dy2 <= dh && r.srcRight <= sw && r.srcBottom <= sh;
}

// ---- Tone tables ----

void TARGB8888::ApplyTable(const TToneTable& table) { ApplyTables(table, table, table); }

void TARGB8888::ApplyTables(const TToneTable& red, const TToneTable& green, const TToneTable& blue) {
    for (int32_t y = 0; y < Height(); ++y) {
        uint32_t* p = Row(y);
        for (int32_t x = 0; x < Width(); ++x) {
            const uint32_t c = p[x];
            p[x] = (c & 0xFF000000u) | uint32_t(red[(c >> 16) & 0xFF]) << 16 | uint32_t(green[(c >> 8) & 0xFF]) << 8 |
                   blue[c & 0xFF];
        }
    }
}

void TARGB8888::Levels(int32_t inLow, int32_t outLow, int32_t inHigh, int32_t outHigh) {
    if (Empty()) return;
    ApplyTable(LevelsTable(inLow, outLow, inHigh, outHigh));
}

void TARGB8888::LevelsStretch(int32_t a, int32_t b) { Levels(std::min(a, b), 0, std::max(a, b), 255); }

void TARGB8888::BrightnessContrast(float brightness, float contrast) {
    if (Empty()) return;
    // Each level saturates to 32 bits, so huge script values cannot overflow.
    int64_t inLow = 0, outLow = 0, inHigh = 255, outHigh = 255;
    if (contrast > 0) {
        inLow = RoundHalfEven(127.0 * contrast);
        inHigh = RoundHalfEven(255.0 - 127.0 * contrast);
    } else if (contrast < 0) {
        // outLow goes negative (not to its mirror), so the darker half of the
        // output range is clipped away.
        outLow = RoundHalfEven(127.0 * contrast);
        outHigh = RoundHalfEven(255.0 + 127.0 * contrast);
    }
    const int64_t b = RoundHalfEven(100.0 * brightness);
    ApplyTable(LevelsTable(inLow, SatInt32(outLow + b), inHigh, SatInt32(outHigh + b)));
}

void TARGB8888::Gamma(float g) {
    // 0^(1/g) is infinite for g < 0 and 1/g for g = 0 is a division by zero:
    // such a gamma changes nothing.
    if (Empty() || !(g > 0)) return;
    TToneTable t{};
    const double e = 1.0 / static_cast<double>(g);
    for (int i = 0; i < 256; ++i) t[i] = ClampByte(RoundHalfEven64(255.0 * std::pow(i / 255.0, e)));
    ApplyTable(t);
}

void TARGB8888::Saturation(float s) {
    if (Empty()) return;
    // k saturates for huge script values; the sums are 64-bit.
    const int64_t k = RoundHalfEven(-85.0 * static_cast<double>(s));
    const int64_t d = 255 - 2 * k;
    int64_t own[256], other[256];
    for (int i = 0; i < 256; ++i) own[i] = i * d, other[i] = i * k;
    // (own * d + k * (the other two)) >> 8, floor, then clamped.
    auto mix = [](int64_t v) -> uint32_t { return ClampByte(v >> 8); };
    for (int32_t y = 0; y < Height(); ++y) {
        uint32_t* p = Row(y);
        for (int32_t x = 0; x < Width(); ++x) {
            const uint32_t c = p[x];
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            p[x] = (c & 0xFF000000u) | mix(own[r] + other[g] + other[b]) << 16 |
                   mix(own[g] + other[r] + other[b]) << 8 | mix(own[b] + other[r] + other[g]);
        }
    }
}

void TARGB8888::ColourFilter(uint32_t colour, int32_t mode) {
    if (Empty() || mode < 2 || mode > 7) return;
    const int a = static_cast<int>(colour >> 24);
    // Modes 3..7 blend with the colour faded by its alpha from a neutral base.
    const uint32_t faded = LerpColour(mode == 4 ? 0xFFFFFFFFu : 0u, colour, a);
    TToneTable tables[3];  // R, G, B
    for (int ch = 0; ch < 3; ++ch) {
        const int shift = 16 - 8 * ch;
        const int cc = static_cast<int>((colour >> shift) & 0xFF);
        const int c = static_cast<int>((faded >> shift) & 0xFF);
        for (int i = 0; i < 256; ++i) {
            int v = 0;
            switch (mode) {
                case 2: v = (i * (255 - a) + a * cc) >> 8; break;
                case 3: v = i + c - (i * c) / 255; break;
                case 4: v = (i * c) >> 8; break;
                case 5: v = std::abs(i - c); break;
                case 6: v = std::max(i, c); break;
                default: v = std::min(i, c); break;
            }
            tables[ch][i] = ClampByte(v);
        }
    }
    ApplyTables(tables[0], tables[1], tables[2]);
}

// ---- Geometry ----

void TARGB8888::Flip(bool horizontal, bool vertical) {
    if (Empty()) return;
    const int32_t w = Width(), h = Height();
    if (horizontal)
        for (int32_t y = 0; y < h; ++y) std::reverse(Row(y), Row(y) + w);
    if (vertical) {
        std::vector<uint32_t> line(static_cast<size_t>(w));
        for (int32_t y = 0; y < h / 2; ++y) {
            std::memcpy(line.data(), Row(y), line.size() * 4);
            std::memcpy(Row(y), Row(h - 1 - y), line.size() * 4);
            std::memcpy(Row(h - 1 - y), line.data(), line.size() * 4);
        }
    }
}

void TARGB8888::Blur(int32_t a, int32_t b) {
    int64_t rx = a / 2, ry = b / 2;
    if (Empty() || (rx <= 0 && ry <= 0)) return;
    rx = std::clamp<int64_t>(rx, 1, kMaxBlurRadius);
    ry = std::clamp<int64_t>(ry, 1, kMaxBlurRadius);
    // This picture into the scratch pixels, then back.
    TPixelVector& scratch = Scratch(static_cast<size_t>(Width()) * static_cast<size_t>(Height()));
    TPixelBuffer temp{scratch.data(), Width(), Height(), Width()};
    TPixelBuffer self = Buffer();
    BoxPass(self, temp, rx, ry);
    BoxPass(temp, self, rx, ry);
    TrimScratch();
}

void TARGB8888::Zoom(int32_t cx, int32_t cy, float scaleX, float scaleY) {
    if (Empty()) return;
    const int32_t w = Width(), h = Height();
    // The rectangle is computed in 64 bits from saturated halves, so huge
    // scales give a huge rectangle rather than a wrapped one.
    auto at = [](int32_t centre, float scale, int32_t size) {
        return SatInt32(int64_t{centre} + RoundHalfEven(static_cast<double>(scale) * size / 2));
    };
    const int32_t x1 = at(cx, -scaleX, w), x2 = at(cx, scaleX, w);
    const int32_t y1 = at(cy, scaleY, h), y2 = at(cy, -scaleY, h);
    // The source is a copy of the picture, in the scratch pixels.
    TScaleRects r{x1, y1, x2, y2, 0, 0, w, h};
    if (!ProportionalClip(r, w, h, w, h)) return;
    TPixelVector& scratch = Scratch(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) std::memcpy(scratch.data() + size_t(y) * size_t(w), Row(y), size_t(w) * 4);
    BilinearRows(TPixelBuffer{scratch.data(), w, h, w}, *this, r);
    TrimScratch();
}

void TARGB8888::BilinearDraw(TARGB8888& dest, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t srcLeft,
                             int32_t srcTop, int32_t srcRight, int32_t srcBottom) const {
    if (Empty() || dest.Empty() || &dest == this) return;
    TScaleRects r{dx1, dy1, dx2, dy2, srcLeft, srcTop, srcRight, srcBottom};
    if (!ProportionalClip(r, Width(), Height(), dest.Width(), dest.Height())) return;
    BilinearRows(Buffer(), dest, r);
}

void TARGB8888::ReduceDraw(TARGB8888& dest, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t srcLeft,
                           int32_t srcTop, int32_t srcRight, int32_t srcBottom) const {
    if (Empty() || dest.Empty() || &dest == this) return;
    TScaleRects r{dx1, dy1, dx2, dy2, srcLeft, srcTop, srcRight, srcBottom};
    if (!ProportionalClip(r, Width(), Height(), dest.Width(), dest.Height())) return;
    const int64_t dw = r.dx2 - r.dx1, dh = r.dy2 - r.dy1;
    const int64_t sw = r.srcRight - r.srcLeft, sh = r.srcBottom - r.srcTop;
    const int64_t bw = sw / dw, bh = sh / dh;
    if (bw == 0 || bh == 0) return;  // it only reduces
    const int64_t xs = (sw << 10) / dw, ys = (sh << 10) / dh;
    const int64_t area = bw * bh;
    // The 12-bit factor is 0 for blocks of more than 4096 pixels: those
    // divide by their area instead of turning black.
    const int64_t f = 4096 / area;
    auto scale = [&](uint64_t sum) { return f > 0 ? (sum * uint64_t(f)) >> 12 : sum / uint64_t(area); };
    for (int64_t j = 0; j < dh; ++j) {
        const int64_t top = std::min(r.srcTop + ((j * ys) >> 10), r.srcBottom - bh);
        uint32_t* out = dest.Row(static_cast<int32_t>(r.dy1 + j)) + r.dx1;
        for (int64_t i = 0; i < dw; ++i) {
            const int64_t left = std::min(r.srcLeft + ((i * xs) >> 10), r.srcRight - bw);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int64_t y = top; y < top + bh; ++y) {
                const uint32_t* p = Row(static_cast<int32_t>(y)) + left;
                for (int64_t x = 0; x < bw; ++x) {
                    sum[0] += p[x] & 0xFF;
                    sum[1] += (p[x] >> 8) & 0xFF;
                    sum[2] += (p[x] >> 16) & 0xFF;
                    sum[3] += p[x] >> 24;
                }
            }
            out[i] = static_cast<uint32_t>(
                std::min<uint64_t>(scale(sum[0]), 255) | std::min<uint64_t>(scale(sum[1]), 255) << 8 |
                std::min<uint64_t>(scale(sum[2]), 255) << 16 | std::min<uint64_t>(scale(sum[3]), 255) << 24);
        }
    }
}

}  // namespace zel
