// SSE2 row kernels: four pixels per register. SSE2 is part of every x86-64
// processor, so this table needs no run-time check.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "graphics/ARGB8888Kernels.h"
#include "graphics/ARGB8888KernelsSimd.h"

namespace zel {
namespace {

struct VSse2 {
    using R = __m128i;
    static constexpr int kPixels = 4;
    static constexpr int kAllPixelBits = 0xF;
    static constexpr int kFirstOfPairBits = 0x5;

    static R Zero() { return _mm_setzero_si128(); }
    static R Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static R Set16(int16_t v) { return _mm_set1_epi16(v); }
    static R Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static R Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

    static R UnpackLo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
    static R UnpackHi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
    static R PackUs16(R a, R b) { return _mm_packus_epi16(a, b); }

    static R Add8(R a, R b) { return _mm_add_epi8(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R Min16(R a, R b) { return _mm_min_epi16(a, b); }
    static R Max16(R a, R b) { return _mm_max_epi16(a, b); }
    static R Srai16By7(R a) { return _mm_srai_epi16(a, 7); }
    static R Srli16By8(R a) { return _mm_srli_epi16(a, 8); }
    static R Srli16By1(R a) { return _mm_srli_epi16(a, 1); }
    static R Slli16By3(R a) { return _mm_slli_epi16(a, 3); }

    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R CmpEq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    static int MoveMask32(R a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
    static R SwapPairs(R a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static R BroadcastLane3(R a) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    }

    // Alpha blending without a colour stage, on the even (B, R) and odd
    // (G, A) bytes as 16-bit lanes instead of widened pixels: both halves of
    // a pixel's 32-bit lane share its k, so one register of weights serves
    // all four pixels, and the results (always 0..255) recombine by shift
    // and OR.
    static R AlphaBlend(R S, R D) {
        const R low = _mm_set1_epi16(0x00FF);
        R k = _mm_srli_epi32(_mm_xor_si128(S, _mm_set1_epi32(-1)), 25);  // (255 - sA) >> 1
        k = _mm_or_si128(k, _mm_slli_epi32(k, 16));
        const R sE = _mm_and_si128(S, low), dE = _mm_and_si128(D, low);
        const R sO = _mm_srli_epi16(S, 8), dO = _mm_srli_epi16(D, 8);
        const R rE = _mm_add_epi16(sE, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dE, sE), k), 7));
        const R rO = _mm_add_epi16(sO, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dO, sO), k), 7));
        return _mm_or_si128(rE, _mm_slli_epi16(rO, 8));
    }
};

// 16-bit surfaces: four pixels at a time into four 16-bit words. The packed
// values are sign-extended from 16 bits first so that the signed saturating
// pack keeps their low 16 bits exactly.
void ToSurface16Row(uint16_t* dst, const uint32_t* src, int32_t groups, bool rgb565) {
    const __m128i rMask = _mm_set1_epi32(rgb565 ? 0xF800 : 0x7C00);
    const __m128i gMask = _mm_set1_epi32(rgb565 ? 0x07E0 : 0x03E0);
    const __m128i bMask = _mm_set1_epi32(0x001F);
    for (int64_t g = 0; g < groups; ++g) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * g));
        __m128i v;
        if (rgb565)
            v = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 8), rMask), _mm_and_si128(_mm_srli_epi32(px, 5), gMask)),
                _mm_and_si128(_mm_srli_epi32(px, 3), bMask));
        else
            v = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 9), rMask), _mm_and_si128(_mm_srli_epi32(px, 6), gMask)),
                _mm_and_si128(_mm_srli_epi32(px, 3), bMask));
        v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * g), _mm_packs_epi32(v, v));
    }
}

// The four channel sums of one column (or window) as 32-bit lanes.
__m128i LoadSums(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The window slides as in the reference; the division by the area is a
// multiply by m = floor(2^32 / area) + 1 and a shift by 32, which is exact
// for every sum below 2^32 / area, that is for areas up to 4104 (the sums
// are at most 255 * area). Larger boxes divide one channel at a time.
void BoxRow(uint32_t* out, const uint32_t* col, int32_t w, int32_t rx, uint32_t area) {
    if (area < 2 || area > 4104) return ScalarKernels().boxRow(out, col, w, rx, area);
    const int64_t last = w - 1;
    const int64_t inner = rx < last ? rx : last, beyond = rx > last ? rx - last : 0;
    alignas(16) uint32_t first[4];
    for (int c = 0; c < 4; ++c) {
        first[c] = col[c] * static_cast<uint32_t>(rx + 1) + col[4 * last + c] * static_cast<uint32_t>(beyond);
        for (int64_t i = 1; i <= inner; ++i) first[c] += col[4 * i + c];
    }
    __m128i win = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i m = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>((uint64_t{1} << 32) / area + 1)));
    const __m128i highHalves = _mm_set1_epi64x(static_cast<long long>(0xFFFFFFFF00000000ull));
    auto divide = [&](__m128i n) {
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, m), 32);
        const __m128i odd = _mm_and_si128(_mm_mul_epu32(_mm_srli_epi64(n, 32), m), highHalves);
        const __m128i q = _mm_or_si128(even, odd);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q)));
    };
    // Left edge, middle (no clamping), right edge.
    int64_t x = 0;
    const int64_t leftEnd = rx < w ? rx : w;  // x - rx < 0 before this
    for (; x < leftEnd; ++x) {
        out[x] = divide(win);
        const int64_t in = x + rx + 1 > last ? last : x + rx + 1;
        win = _mm_add_epi32(win, _mm_sub_epi32(LoadSums(col + 4 * in), LoadSums(col)));
    }
    for (; x + rx + 1 <= last; ++x) {
        out[x] = divide(win);
        win = _mm_add_epi32(win, _mm_sub_epi32(LoadSums(col + 4 * (x + rx + 1)), LoadSums(col + 4 * (x - rx))));
    }
    const __m128i lastSums = LoadSums(col + 4 * last);
    for (; x < w; ++x) {
        out[x] = divide(win);
        win = _mm_add_epi32(win, _mm_sub_epi32(lastSums, LoadSums(col + 4 * (x - rx))));
    }
}

// Four pixels at a time: the byte differences widened to 32-bit lanes with
// their sign.
void BoxColumnsRow(uint32_t* col, const uint32_t* add, const uint32_t* sub, int32_t w) {
    const __m128i z = _mm_setzero_si128();
    int64_t x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + x));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + x));
        const __m128i dLo = _mm_sub_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(s, z));
        const __m128i dHi = _mm_sub_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(s, z));
        const __m128i signLo = _mm_srai_epi16(dLo, 15), signHi = _mm_srai_epi16(dHi, 15);
        const __m128i d[4] = {_mm_unpacklo_epi16(dLo, signLo), _mm_unpackhi_epi16(dLo, signLo),
                              _mm_unpacklo_epi16(dHi, signHi), _mm_unpackhi_epi16(dHi, signHi)};
        for (int i = 0; i < 4; ++i) {
            __m128i* c = reinterpret_cast<__m128i*>(col + 4 * (x + i));
            _mm_storeu_si128(c, _mm_add_epi32(_mm_loadu_si128(c), d[i]));
        }
    }
    if (x < w) ScalarKernels().boxColumnsRow(col + 4 * x, add + x, sub + x, static_cast<int32_t>(w - x));
}

// One pixel a register: both rows' neighbour pairs widened to 16-bit lanes,
// weighted (every product fits 15 bits), the pair halves added.
void BilinearRow(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int32_t n, int64_t fx0, int64_t xs,
                 int64_t lastCol, uint32_t ty) {
    const __m128i z = _mm_setzero_si128();
    const __m128i wy =
        _mm_set_epi16(static_cast<int16_t>(ty), static_cast<int16_t>(ty), static_cast<int16_t>(ty),
                      static_cast<int16_t>(ty), static_cast<int16_t>(127 - ty), static_cast<int16_t>(127 - ty),
                      static_cast<int16_t>(127 - ty), static_cast<int16_t>(127 - ty));
    auto halves = [](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), 7); };
    const __m128i top = _mm_set1_epi16(127);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t fx = fx0 + i * xs, c = fx >> 10;
        const __m128i t = _mm_set1_epi16(static_cast<int16_t>((fx >> 3) & 0x7F));
        const __m128i wx = _mm_unpacklo_epi64(_mm_sub_epi16(top, t), t);
        // The two neighbours of each row in one 64-bit load, but at the last
        // column, which is its own neighbour.
        __m128i px;
        if (c < lastCol) {
            px = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + c)),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + c)));
        } else {
            px = _mm_set_epi32(static_cast<int>(row1[lastCol]), static_cast<int>(row1[lastCol]),
                               static_cast<int>(row0[lastCol]), static_cast<int>(row0[lastCol]));
        }
        const __m128i h0 = halves(_mm_mullo_epi16(_mm_unpacklo_epi8(px, z), wx));
        const __m128i h1 = halves(_mm_mullo_epi16(_mm_unpackhi_epi8(px, z), wx));
        const __m128i v = halves(_mm_mullo_epi16(_mm_unpacklo_epi64(h0, h1), wy));
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    }
}

constexpr TPixelKernels kSse2 = {
    "sse2",
    simd::BlendRow<VSse2>,
    simd::ColourRow<VSse2>,
    simd::CrossFadeRow<VSse2>,
    simd::RuleRow<VSse2>,
    simd::HalfBlendRow<VSse2>,
    simd::ToSurface32Row<VSse2>,
    ToSurface16Row,
    ScalarToSurface24Row,
    BoxRow,
    BoxColumnsRow,
    BilinearRow,
};

}  // namespace

const TPixelKernels& Sse2Kernels() { return kSse2; }

}  // namespace zel
