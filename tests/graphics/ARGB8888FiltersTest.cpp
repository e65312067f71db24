#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/ARGB8888Filters.h"
#include "graphics/ARGB8888Kernels.h"
#include "graphics/ARGB8888Lib.h"

namespace zeltest {
namespace {

using zel::TARGB8888;

TARGB8888 Filled(int32_t w, int32_t h, uint32_t colour) {
    TARGB8888 img;
    img.NewImage(w, h, colour);
    return img;
}

TARGB8888 Noise(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    TARGB8888 img;
    img.NewImage(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img.SetPixel(x, y, static_cast<uint32_t>(rng()));
    return img;
}

// One pixel through a filter.
template <class F>
uint32_t Through(uint32_t pixel, F&& filter) {
    TARGB8888 img = Filled(1, 1, pixel);
    filter(img);
    return img.Pixel(0, 0);
}

TEST(ImageFilters, ToneFiltersFollowTheirTables) {
    struct Case {
        const char* what;
        uint32_t in;
        void (*filter)(TARGB8888&);
        uint32_t out;
    };
    const Case cases[] = {
        {"levels with one input level thresholds", 0x807F80FFu, [](TARGB8888& i) { i.Levels(128, 0, 128, 255); },
         0x8000FFFFu},
        {"levels with one output level beyond 255", 0x12000080u, [](TARGB8888& i) { i.Levels(0, 300, 255, 300); },
         0x12FFFFFFu},
        {"levels stretch orders its ends", 0xFF40C080u, [](TARGB8888& i) { i.LevelsStretch(192, 64); }, 0xFF00FF80u},
        {"saturation 1 keeps pure red", 0xFFFF0000u, [](TARGB8888& i) { i.Saturation(1); }, 0xFFFF0000u},
        {"saturation -1 greys pure red", 0xFFFF0000u, [](TARGB8888& i) { i.Saturation(-1); }, 0xFF545454u},
        {"saturation 0 scales by 255/256", 0x10FF8001u, [](TARGB8888& i) { i.Saturation(0); }, 0x10FE7F00u},
        {"negative contrast clips the lower half", 0xFF7F80FFu, [](TARGB8888& i) { i.BrightnessContrast(0, -1); },
         0xFF000180u},
        {"brightness adds 100 per unit", 0xFF000000u, [](TARGB8888& i) { i.BrightnessContrast(0.5f, 0); }, 0xFF323232u},
        // Every level saturates: outLow = outHigh = -2^31 + 2^31 - 1 = -1.
        {"huge brightness and contrast saturate", 0xFF7F80FFu,
         [](TARGB8888& i) { i.BrightnessContrast(1e30f, -1e30f); }, 0xFF000000u},
        {"gamma 2 brightens the middle", 0xFF400000u, [](TARGB8888& i) { i.Gamma(2); }, 0xFF800000u},
        {"gamma 0 changes nothing", 0xFF405060u, [](TARGB8888& i) { i.Gamma(0); }, 0xFF405060u},
        {"gamma below 0 changes nothing", 0xFF405060u, [](TARGB8888& i) { i.Gamma(-2); }, 0xFF405060u},
        {"colour mode 7 with alpha 0 is black", 0xFFFFFFFFu, [](TARGB8888& i) { i.ColourFilter(0x00FFFFFF, 7); },
         0xFF000000u},
        {"colour mode 2 mixes by the colour's alpha", 0xFF000000u, [](TARGB8888& i) { i.ColourFilter(0x80FF0000u, 2); },
         0xFF7F0000u},
        {"colour mode 3 screens", 0xFF808080u, [](TARGB8888& i) { i.ColourFilter(0xFF808080u, 3); }, 0xFFC0C0C0u},
        {"colour mode 4 multiplies from white", 0xFFFFFFFFu, [](TARGB8888& i) { i.ColourFilter(0x00000000u, 4); },
         0xFFFEFEFEu},
        {"colour mode 5 differs", 0xFF10F080u, [](TARGB8888& i) { i.ColourFilter(0xFF808080u, 5); }, 0xFF707000u},
        {"colour mode 6 lightens", 0xFF10F080u, [](TARGB8888& i) { i.ColourFilter(0xFF808080u, 6); }, 0xFF80F080u},
        {"colour mode 8 does nothing", 0xFF10F080u, [](TARGB8888& i) { i.ColourFilter(0xFF808080u, 8); }, 0xFF10F080u},
        // k saturates at -2^31: 96 * (255 + 2^32) - 2^31 * 192 = 24480, >> 8 = 95.
        {"huge saturation saturates", 0xFF806040u, [](TARGB8888& i) { i.Saturation(1e30f); }, 0xFFFF5F00u},
    };
    for (const Case& c : cases) EXPECT_EQ(Through(c.in, c.filter), c.out) << c.what;
}

TEST(ImageFilters, FilterOfAnEmptyImageDoesNothing) {
    TARGB8888 empty, dest = Filled(4, 4, 0x11223344u);
    empty.Gamma(2);
    empty.Blur(4, 4);
    empty.Zoom(0, 0, 2, 2);
    empty.Flip(true, true);
    empty.BilinearDraw(dest, 0, 0, 4, 4, 0, 0, 4, 4);
    empty.ReduceDraw(dest, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(dest.Pixel(1, 1), 0x11223344u);
}

TEST(ImageFilters, FlipMirrorsColumnsAndRows) {
    TARGB8888 img = Noise(5, 3, 1), ref;
    ref.AssignImage(img);
    img.Flip(true, true);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(img.Pixel(x, y), ref.Pixel(4 - x, 2 - y));
}

// How many of the coordinates c - r .. c + r land on i once clamped to 0..n-1.
int64_t Hits(int64_t i, int64_t c, int64_t r, int64_t n) {
    const int64_t lo = c - r, hi = c + r;
    if (i == 0 && i == n - 1) return hi - lo + 1;
    if (i == 0) return lo <= 0 ? std::min<int64_t>(hi, 0) - lo + 1 : 0;
    if (i == n - 1) return hi >= n - 1 ? hi - std::max<int64_t>(lo, n - 1) + 1 : 0;
    return (lo <= i && i <= hi) ? 1 : 0;
}

// The blur straight from its definition: a box average over clamped
// coordinates (each source pixel weighted by how often the box meets it),
// twice.
void NaiveBoxPass(const TARGB8888& src, TARGB8888& dst, int64_t rx, int64_t ry) {
    const int w = src.Width(), h = src.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint64_t sum[4] = {};
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const uint64_t n = uint64_t(Hits(i, x, rx, w) * Hits(j, y, ry, h));
                    const uint32_t p = src.Pixel(i, j);
                    for (int c = 0; c < 4; ++c) sum[c] += n * ((p >> (8 * c)) & 0xFF);
                }
            const uint64_t area = uint64_t(2 * rx + 1) * uint64_t(2 * ry + 1);
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) out |= uint32_t(sum[c] / area) << (8 * c);
            dst.SetPixel(x, y, out);
        }
}

TEST(ImageFilters, BlurIsTwoBoxPassesWithRepeatedEdges) {
    struct Case {
        int w, h, a, b;
        int64_t rx, ry;  // the radii the blur must use
    };
    const Case cases[] = {
        {9, 7, 2, 0, 1, 1},  // a radius of 0 beside a positive one is 1: a 3 x 3 box
        {9, 7, 8, 8, 4, 4},
        {9, 7, 5, 9, 2, 4},
        {1, 12, 6, 6, 3, 3},    // one column: the edges repeat
        {12, 1, 4, 20, 2, 10},  // a box taller than the picture
        {6, 5, -4, 4, 1, 2},    // a negative radius counts as 1
        {3, 3, 40, 40, 20, 20},
        // Sums beyond 32 bits: the 64-bit pass, radii limited to 2^22.
        {4, 3, 20000, 2000, 10000, 1000},
        {3, 2, 2147483647, 9, 1 << 22, 4},
    };
    for (const Case& c : cases) {
        TARGB8888 img = Noise(c.w, c.h, static_cast<uint32_t>(c.w * 31) + static_cast<uint32_t>(c.a)), mid, want;
        mid.NewImage(c.w, c.h);
        want.NewImage(c.w, c.h);
        NaiveBoxPass(img, mid, c.rx, c.ry);
        NaiveBoxPass(mid, want, c.rx, c.ry);
        img.Blur(c.a, c.b);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                ASSERT_EQ(img.Pixel(x, y), want.Pixel(x, y))
                    << c.w << "x" << c.h << " blur " << c.a << "," << c.b << " at " << x << "," << y;
    }
}

TEST(ImageFilters, BlurWithBothRadiiZeroOrHugeRadii) {
    TARGB8888 img = Noise(6, 4, 7), ref;
    ref.AssignImage(img);
    img.Blur(1, 1);  // both radii are 0
    img.Blur(-8, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(img.Pixel(x, y), ref.Pixel(x, y));
    // Radii far beyond the picture: no overflow, and a uniform picture stays uniform.
    TARGB8888 flat = Filled(5, 3, 0xFFFFFFFFu);
    flat.Blur(2147483647, 2147483647);
    EXPECT_EQ(flat.Pixel(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(flat.Pixel(4, 2), 0xFFFFFFFFu);
}

TEST(ImageFilters, BilinearWeightsSumTo127) {
    // Scale 1 about the centre: every pixel is mixed twice with weights of
    // 127 in all, so white becomes 253 after the rows and 251 after the columns.
    TARGB8888 img = Filled(8, 6, 0xFFFFFFFFu);
    img.Zoom(4, 3, 1.0f, 1.0f);
    EXPECT_EQ(img.Pixel(0, 0), 0xFBFBFBFBu);
    EXPECT_EQ(img.Pixel(7, 5), 0xFBFBFBFBu);
    // Halfway between two columns of 0 and 254: tx = 64 of 127.
    TARGB8888 src, dst = Filled(4, 1, 0);
    src.NewImage(2, 2);
    src.SetPixel(1, 0, 0x000000FEu);
    src.SetPixel(1, 1, 0x000000FEu);
    src.BilinearDraw(dst, 0, 0, 4, 1, 0, 0, 2, 1);
    // Column i reads fx = i * 512: c = 0 with tx 0 and 64, c = 1 (last) with tx 0 and 64.
    EXPECT_EQ(dst.Pixel(1, 0) & 0xFF, ((254 * 64) >> 7) * 127 >> 7);
    EXPECT_EQ(dst.Pixel(3, 0) & 0xFF, ((254 * 127) >> 7) * 127 >> 7);
}

TEST(ImageFilters, ZoomOutLeavesTransparentEdges) {
    TARGB8888 img = Filled(16, 16, 0xFFFFFFFFu);
    img.Zoom(8, 8, 0.5f, 0.5f);  // onto 4..12
    EXPECT_EQ(img.Pixel(0, 0), 0u);
    EXPECT_EQ(img.Pixel(3, 8), 0u);
    EXPECT_EQ(img.Pixel(12, 8), 0u);
    EXPECT_EQ(img.Pixel(4, 4), 0xFBFBFBFBu);
    EXPECT_EQ(img.Pixel(11, 11), 0xFBFBFBFBu);
    // A negative scale orders the rectangle: no mirror.
    TARGB8888 left = Filled(8, 2, 0xFF000000u);
    left.FillRect(0, 0, 4, 2, 0xFFFFFFFFu);
    left.Zoom(4, 1, -1.0f, -1.0f);
    EXPECT_EQ(left.Pixel(0, 0) & 0xFF, 251u);
    EXPECT_EQ(left.Pixel(7, 0) & 0xFF, 0u);
}

TEST(ImageFilters, ZoomWithHugeOrZeroScalesIsSafe) {
    TARGB8888 img = Noise(10, 10, 3), ref;
    ref.AssignImage(img);
    img.Zoom(5, 5, 0, 0);  // an empty rectangle draws nothing
    EXPECT_EQ(img.Pixel(3, 3), ref.Pixel(3, 3));
    img.Zoom(2147483647, -2147483647, 3e38f, 3e38f);
    img.Zoom(5, 5, 1e9f, 1e9f);  // two source columns spread over the picture
    EXPECT_EQ(img.Width(), 10);
}

TEST(ImageFilters, ProportionalClipCutsBothRectangles) {
    struct Case {
        const char* what;
        zel::TScaleRects in;
        int64_t sw, sh, dw, dh;
        bool ok;
        zel::TScaleRects out;
    };
    const Case cases[] = {
        {"inside: unchanged", {0, 0, 4, 4, 0, 0, 8, 8}, 8, 8, 4, 4, true, {0, 0, 4, 4, 0, 0, 8, 8}},
        {"reversed pairs are ordered", {4, 4, 0, 0, 8, 8, 0, 0}, 8, 8, 4, 4, true, {0, 0, 4, 4, 0, 0, 8, 8}},
        {"destination cut moves the source", {-2, 0, 4, 4, 0, 0, 12, 8}, 12, 8, 4, 4, true, {0, 0, 4, 4, 4, 0, 12, 8}},
        {"source cut moves the destination", {0, 0, 8, 8, -4, 0, 4, 8}, 4, 8, 8, 8, true, {4, 0, 8, 8, 0, 0, 4, 8}},
        {"empty destination", {0, 0, 0, 4, 0, 0, 8, 8}, 8, 8, 4, 4, false, {}},
        {"destination beyond the target", {10, 0, 20, 4, 0, 0, 8, 8}, 8, 8, 4, 4, false, {}},
        // A source far wider than the picture onto a small target: the source
        // cut leaves no destination column (a division by zero before).
        {"wide source onto a narrow target", {0, 0, 3, 3, 0, 0, 100000, 3}, 100, 3, 3, 3, false, {}},
        {"coordinates at the 32-bit ends",
         {-2147483647, -2147483647, 2147483647, 2147483647, -2147483647, -2147483647, 2147483647, 2147483647},
         8,
         8,
         8,
         8,
         true,
         {0, 0, 8, 8, 0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        zel::TScaleRects r = c.in;
        ASSERT_EQ(zel::ProportionalClip(r, c.sw, c.sh, c.dw, c.dh), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ((std::vector<int64_t>{r.dx1, r.dy1, r.dx2, r.dy2, r.srcLeft, r.srcTop, r.srcRight, r.srcBottom}),
                  (std::vector<int64_t>{c.out.dx1, c.out.dy1, c.out.dx2, c.out.dy2, c.out.srcLeft, c.out.srcTop,
                                        c.out.srcRight, c.out.srcBottom}))
            << c.what;
    }
}

TEST(ImageFilters, ScalingDrawsThatClipToNothingLeaveTheTarget) {
    TARGB8888 src = Noise(100, 3, 9), dest = Filled(3, 3, 0x12345678u);
    src.ReduceDraw(dest, 0, 0, 3, 3, 0, 0, 100000, 3);
    src.BilinearDraw(dest, 0, 0, 3, 3, 0, 0, 100000, 3);
    EXPECT_EQ(dest.Pixel(0, 0), 0x12345678u);
    EXPECT_EQ(dest.Pixel(2, 2), 0x12345678u);
}

TEST(ImageFilters, ReduceDrawMakesTheSaveThumbnail) {
    // 800 x 600 onto 128 x 96: blocks of 6 x 6, factor 4096 / 36 = 113, so
    // white (alpha included) becomes 255 * 36 * 113 >> 12 = 253.
    TARGB8888 screen = Filled(800, 600, 0xFFFFFFFFu), thumb = Filled(128, 96, 0);
    screen.ReduceDraw(thumb, 0, 0, 128, 96, 0, 0, 800, 600);
    EXPECT_EQ(thumb.Pixel(0, 0), 0xFDFDFDFDu);
    EXPECT_EQ(thumb.Pixel(127, 95), 0xFDFDFDFDu);
    // Block j starts at row (j * ys) >> 10: a red row 594 lands in the last block only.
    TARGB8888 striped = Filled(800, 600, 0);
    striped.FillRect(0, 594, 800, 596, 0xFFFF0000u);
    striped.ReduceDraw(thumb, 0, 0, 128, 96, 0, 0, 800, 600);
    // Two red rows of six pixels in a 6 x 6 block: 255 * 12 * 113 >> 12 = 84 in red and alpha.
    EXPECT_EQ(thumb.Pixel(5, 95), 0x54540000u);
    EXPECT_EQ(thumb.Pixel(5, 94), 0u);
}

TEST(ImageFilters, ReduceDrawOfLargeBlocksAveragesThem) {
    // 8192 x 1 onto 1 x 1: the block has more than 4096 pixels, whose 12-bit
    // factor would be 0 (black): it divides by the area instead.
    TARGB8888 wide = Filled(8192, 1, 0xFF808080u), dot = Filled(1, 1, 0);
    wide.ReduceDraw(dot, 0, 0, 1, 1, 0, 0, 8192, 1);
    EXPECT_EQ(dot.Pixel(0, 0), 0xFF808080u);
    // Enlarging is not a reduction: nothing is drawn.
    TARGB8888 small = Filled(4, 4, 0xFFFFFFFFu), big = Filled(8, 8, 0x01020304u);
    small.ReduceDraw(big, 0, 0, 8, 8, 0, 0, 4, 4);
    EXPECT_EQ(big.Pixel(3, 3), 0x01020304u);
}

// The vector tables against the scalar one: the box window with its
// multiply-for-divide at the largest sums of the areas around its limit,
// and whole blurs and zooms of odd-sized pictures.
TEST(ImageFilters, VectorKernelsGiveTheScalarBytes) {
    std::vector<const zel::TPixelKernels*> tables{&zel::Sse2Kernels()};
    if (zel::Avx2Kernels()) tables.push_back(zel::Avx2Kernels());
    std::mt19937 rng(5);
    for (const zel::TPixelKernels* k : tables) {
        for (uint32_t area : {9u, 25u, 1089u, 4095u, 4104u, 4105u, 66049u}) {
            for (int32_t rx : {1, 2, 7, 40}) {
                for (int32_t w : {1, 3, 16, 37}) {
                    // Column sums up to 255 * area / (2 rx + 1) each, so that
                    // windows reach the largest sums; some at exact multiples.
                    std::vector<uint32_t> col(size_t(w) * 4);
                    const uint32_t top = 255 * area / uint32_t(2 * rx + 1);
                    for (size_t i = 0; i < col.size(); ++i) col[i] = (i % 3 == 0) ? top : rng() % (top + 1);
                    std::vector<uint32_t> want(static_cast<size_t>(w)), got(static_cast<size_t>(w));
                    zel::ScalarKernels().boxRow(want.data(), col.data(), w, rx, area);
                    k->boxRow(got.data(), col.data(), w, rx, area);
                    ASSERT_EQ(got, want) << k->name << " area " << area << " rx " << rx << " w " << w;
                }
            }
        }
    }
    // The bilinear row over every horizontal and vertical weight: a step of
    // 8 (1/128 of a pixel) moves tx by one each output pixel, and the last
    // column repeats itself.
    for (const zel::TPixelKernels* k : tables) {
        std::vector<uint32_t> row0(300), row1(300);
        for (auto& p : row0) p = static_cast<uint32_t>(rng());
        for (auto& p : row1) p = static_cast<uint32_t>(rng());
        row0[299] = 0xFFFFFFFFu, row1[298] = 0x00FF00FFu;
        const int32_t n = 300 * 128;
        std::vector<uint32_t> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
        for (uint32_t ty = 0; ty < 128; ++ty) {
            zel::ScalarKernels().bilinearRow(want.data(), row0.data(), row1.data(), n, 0, 8, 299, ty);
            k->bilinearRow(got.data(), row0.data(), row1.data(), n, 0, 8, 299, ty);
            ASSERT_EQ(got, want) << k->name << " ty " << ty;
        }
    }
    struct Run {
        int32_t w, h;
        void (*filter)(TARGB8888&);
    };
    const Run runs[] = {
        {37, 11, [](TARGB8888& i) { i.Blur(9, 5); }},
        {5, 3, [](TARGB8888& i) { i.Blur(2, 40); }},
        {101, 7, [](TARGB8888& i) { i.Blur(64, 64); }},
        {33, 21, [](TARGB8888& i) { i.Zoom(16, 10, 1.7f, 0.6f); }},
        {19, 19, [](TARGB8888& i) { i.Zoom(3, 4, 0.3f, 2.5f); }},
        {1, 9, [](TARGB8888& i) { i.Zoom(0, 4, 3.0f, 1.0f); }},
    };
    const zel::TKernelLevel before = zel::ActiveKernelLevel();
    for (const Run& r : runs) {
        TARGB8888 want = Noise(r.w, r.h, 11);
        zel::SelectKernels(zel::TKernelLevel::Scalar);
        r.filter(want);
        for (zel::TKernelLevel level : {zel::TKernelLevel::Sse2, zel::TKernelLevel::Avx2}) {
            TARGB8888 got = Noise(r.w, r.h, 11);
            zel::SelectKernels(level);
            r.filter(got);
            for (int32_t y = 0; y < r.h; ++y)
                for (int32_t x = 0; x < r.w; ++x)
                    ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << r.w << "x" << r.h << " at " << x << "," << y;
        }
    }
    zel::SelectKernels(before);
}

}  // namespace
}  // namespace zeltest
