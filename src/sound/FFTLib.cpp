/*
 * Builds the tables of a 256-point complex FFT and uses it to filter stereo 16-bit sound in
 * overlapping blocks, with the left channel in the real part and the right in the imaginary part.
 * TFFT's constructor fills a sine table, an 8-bit reversal table and a raised-cosine window with
 * its reciprocal. Transform reorders the data by bit reversal and then runs eight radix-2 stages
 * in place. TEqualizer keeps per-band gains that ramp towards targets. Equalize advances those
 * gains for each block and calls Filter, which carries 64 frames of history from one block to the
 * next so that its windowed blocks overlap.
 */
#include "sound/FFTLib.h"

#include <algorithm>
#include <cmath>

#include "base/IntMath.h"
#include "base/MiscMath.h"

namespace zel {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TFFT::TFFT() {
    // The sine table over three quarters of a turn, from the rotation
    // recurrence on one eighth and the symmetries for the rest.
    float t = static_cast<float>(std::sin(kPi / N));
    // With θ = 2π/N as the table step, dc starts as 2 sin²(π/N) = 1 − cos θ and ds as sqrt(dc(2 −
    // dc)) = sin θ. These are the first steps of cos and sin. Each turn of the loop corrects them
    // by t2 = 2(1 − cos θ) times the new value, so no entry needs its own sin call.
    float dc = 2 * t * t;
    float ds = std::sqrt(dc * (2 - dc));
    const float t2 = 2 * dc;
    float c = 1, s = 0;
    sine_[N / 4] = 1;
    sine_[0] = 0;
    // Only indices 1..31 come from the recurrence. s gives sin(iθ), and c, being cos(iθ) = sin(π/2
    // − iθ), fills index 64 − i. Index 32 (45°) is set exactly afterwards.
    for (int i = 1; i < N / 8; ++i) {
        c -= dc;
        dc += t2 * c;
        s += ds;
        ds -= t2 * s;
        sine_[static_cast<size_t>(i)] = s;
        sine_[static_cast<size_t>(N / 4 - i)] = c;
    }
    sine_[N / 8] = std::sqrt(0.5f);
    // sin(π − x) = sin x mirrors the first quarter into 65..128, and sin(π + x) = −sin x gives
    // 128..191. Index 128 is written twice and ends as −0. The table stops at 191 because
    // Transform reads cosines at h + 64 with h below 128.
    for (int r = 0; r < N / 4; ++r) {
        sine_[static_cast<size_t>(N / 2 - r)] = sine_[static_cast<size_t>(r)];
        sine_[static_cast<size_t>(N / 2 + r)] = -sine_[static_cast<size_t>(r)];
    }
    for (int i = 0; i < N; ++i) {
        int r = 0;
        // Eight bits because N = 256: 1 reverses to 128, and 3 reverses to 192.
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 1 << (7 - b);
        reverse_[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
        // The window peaks at 1 for i = 128 and falls only to 0.5 at i = 0. Its reciprocal
        // therefore stays at most 2 and never divides by zero.
        const float w = static_cast<float>(0.5 + 0.5 * std::cos((i - N / 2) * kPi / N));
        window_[static_cast<size_t>(i)] = w;
        inverse_[static_cast<size_t>(i)] = 1.0f / w;
    }
}

void TFFT::Transform(bool scaled) {
    for (size_t i = 0; i < N; ++i) {
        const size_t j = reverse_[i];
        // Swapping only when i < j exchanges each pair once; a second swap would undo the first.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // k is the half-width of the butterflies: 1, 2, ..., 128, eight stages in all.
    for (int k = 1; k < N; k *= 2) {
        for (int j = 0; j < k; ++j) {
            // The twiddle angle is 2πh/N. Stage k = 1 uses only h = 0, and stage k = 128 uses h =
            // j for j = 0..127.
            const int h = j * (N / (2 * k));
            const float c = sine_[static_cast<size_t>(h + N / 4)];
            // The butterfly multiplies b by c − i·s, so Transform(false) turns by e^(−iθ) and the
            // scaled call by e^(+iθ). The two directions undo each other and only the scaled one
            // divides by N, so with all gains at 1 Filter's pair gives back its input up to float
            // rounding.
            const float s = scaled ? -sine_[static_cast<size_t>(h)] : sine_[static_cast<size_t>(h)];
            for (int i = j; i < N; i += 2 * k) {
                const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(i + k);
                const float dx = re[b] * c + im[b] * s;
                const float dy = im[b] * c - re[b] * s;
                re[b] = re[a] - dx;
                re[a] += dx;
                im[b] = im[a] - dy;
                im[a] += dy;
            }
        }
    }
    if (scaled)
        for (size_t i = 0; i < N; ++i) {
            re[i] /= N;
            im[i] /= N;
        }
}

void TEqualizer::Flat() {
    bands_.fill(TBand{});
    historyL_.fill(0);
    historyR_.fill(0);
}

void TEqualizer::SetBandGain(int band, float gain, double seconds) {
    if (band < 0 || band >= kBands) return;
    TBand& b = bands_[static_cast<size_t>(band)];
    // A gain that is no number would poison every later block.
    if (!std::isfinite(gain)) gain = 1.0f;
    b.target = gain;
    // Written as a negation so that a NaN duration also takes the immediate branch.
    if (!(seconds >= 0.001)) {
        b.current = b.target;
        b.step = 0;
    } else {
        // The step is per frame at 44100 frames a second: moving from 1.0 to 2.0 over one second
        // changes the gain by 1/44100 per frame, which Advance applies.
        b.step = static_cast<float>((b.target - b.current) / (seconds * 44100.0));
    }
}

void TEqualizer::SetCurve(const std::vector<float>& g, double seconds) {
    const int p = static_cast<int>(g.size());
    // Fewer than two points give no segment to interpolate, so the bands are left as they are.
    if (p < 2) return;
    for (int i = 0; i < kBands; ++i) {
        // Band i sits at x = i(p − 1)/255 among the points: with p = 4, band 85 lands exactly on
        // point 1 and band 255 on point 3, the last.
        const float x = static_cast<float>(i * (p - 1)) / 255.0f;
        const int j = static_cast<int>(x);
        const float f = x - static_cast<float>(j);
        // j + 1 and j + 2 are clamped to the last point at the top end, and j − 1 to the first at
        // the bottom, so every read stays inside g.
        const float a = g[static_cast<size_t>(j)], b = g[static_cast<size_t>(std::min(j + 1, p - 1))];
        const float prev = g[static_cast<size_t>(std::max(j - 1, 0))],
                    next = g[static_cast<size_t>(std::min(j + 2, p - 1))];
        // From a to b with tangents (b - prev) and (next - a), quartered when a = b.
        const float v = Hermite(1, 1, f, next, b, a, prev);
        // The interpolated curve can dip below zero between points; gains are clamped to 0 there.
        SetBandGain(i, std::max(0.0f, v), seconds);
    }
}

bool TEqualizer::Active() const {
    double off = 0;
    // Both current and target values are counted, so a band still ramping back to 1.0 keeps the
    // equalizer running until it arrives.
    for (const TBand& b : bands_) off += std::fabs(b.current - 1.0) + std::fabs(b.target - 1.0);
    return off > 0.01;
}

void TEqualizer::Advance(int frames) {
    for (TBand& b : bands_) {
        const float move = static_cast<float>(frames) * b.step;
        // When the remaining distance is within one block's move, the band snaps to its target and
        // stops, so it never overshoots. For example, 192 frames at 1/44100 a frame move about
        // 0.0044.
        if (std::fabs(b.current - b.target) < std::fabs(move)) {
            b.current = b.target;
            b.step = 0;
        } else {
            b.current += move;
        }
    }
}

void TEqualizer::Filter(int n, const int16_t* in, int16_t* out, bool full) {
    auto& re = fft_.re;
    auto& im = fft_.im;
    for (size_t i = 0; i < kHistory; ++i) {
        re[i] = historyL_[i];
        im[i] = historyR_[i];
    }
    for (int i = 0; i < n; ++i) {
        re[static_cast<size_t>(kHistory + i)] = in[2 * i];
        im[static_cast<size_t>(kHistory + i)] = in[2 * i + 1];
    }
    // A short last block (n < 192) is padded up to 256 points by repeating its last frame; a full
    // block fills exactly 64 + 192 = 256.
    for (size_t i = static_cast<size_t>(kHistory + n); i < TFFT::N; ++i) {
        re[i] = re[static_cast<size_t>(kHistory + n - 1)];
        im[i] = im[static_cast<size_t>(kHistory + n - 1)];
    }
    // The next block begins where this block's output ends, so its history is the 64 frames just
    // before that point. For a full block these are input frames 64..127 (points 128..191); for a
    // short block they are the last 64 points. They are saved before windowing, as plain samples.
    const size_t h = full ? 128 : static_cast<size_t>(n);
    for (size_t i = 0; i < kHistory; ++i) {
        historyL_[i] = re[h + i];
        historyR_[i] = im[h + i];
    }
    const auto& w = fft_.Window();
    for (size_t i = 0; i < TFFT::N; ++i) {
        re[i] *= w[i];
        im[i] *= w[i];
    }
    fft_.Transform(true);
    // k runs 0..127 and 255 − k runs 255..128, so each of the 256 bins is scaled exactly once.
    for (size_t k = 0; k < TFFT::N / 2; ++k) {
        const float low = bands_[2 * k].current, high = bands_[2 * k + 1].current;
        re[k] *= low;
        im[k] *= low;
        re[TFFT::N - 1 - k] *= high;
        im[TFFT::N - 1 - k] *= high;
    }
    fft_.Transform(false);
    const auto& inv = fft_.InverseWindow();
    // Only points from 64 onwards are written back. There the window is at least about 0.85, so
    // unwindowing multiplies by at most about 1.17. In a full block the last 64 of its 192 input
    // frames stay untouched in place and are read again as the next block's start.
    const int written = full ? 128 : n;
    // Writing into the same buffer the input came from is possible because every input frame was
    // copied into re and im before this loop.
    for (int i = 0; i < written; ++i) {
        const size_t at = static_cast<size_t>(kHistory + i);
        const float l = std::clamp(re[at] * inv[at], -32767.0f, 32767.0f);
        const float r = std::clamp(im[at] * inv[at], -32767.0f, 32767.0f);
        out[2 * i] = static_cast<int16_t>(RoundHalfEven(l));
        out[2 * i + 1] = static_cast<int16_t>(RoundHalfEven(r));
    }
}

void TEqualizer::Equalize(int16_t* frames, size_t count) {
    size_t at = 0;
    while (at < count) {
        const int n = static_cast<int>(std::min<size_t>(count - at, kBlock));
        // Gains advance by the n frames the block reads, before the block is filtered.
        Advance(n);
        const bool full = n == kBlock;
        Filter(n, frames + 2 * at, frames + 2 * at, full);
        // Example: 300 frames give a full block of 192 that writes 128 frames, then a short block
        // of 172 that writes all 172.
        at += full ? 128 : static_cast<size_t>(n);
    }
}

}  // namespace zel
