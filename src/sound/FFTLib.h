// The stream tracks' 256-band equalizer and the 256-point FFT it filters
// with.
//
// TFFT: an in-place complex transform of (re, im) in single precision, with
// its own sine table (built by the rotation recurrence, not by calling sin
// for each entry), its bit-reversal table and the window
// w[i] = 0.5 + 0.5 cos((i - N/2) pi / N) with its reciprocal. Transform(true)
// turns the other way (negated sine) and divides by N.
//
// TEqualizer: 256 band gains, each moving from its current value to a target
// at a fixed step per frame, and 64 frames of history. Equalize filters
// stereo 16-bit frames in place, left in re and right in im, so one transform
// pair filters both channels: blocks of up to 192 frames, 64 frames of
// history before them, windowed, transformed, each bin multiplied by its
// band's gain, transformed back, unwindowed, clamped and rounded. A full block
// writes 128 frames and reads its last 64 again as the next block's start.
// FFT bin k (0..127) uses band 2k and bin 255 - k band 2k + 1: the bands run
// from low to high frequency in pairs. (That map is not mirror-symmetric, so
// unequal neighbouring bands leak a little of the left channel into the
// right; saves and games rely on the map as it is.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel {

class TFFT {
public:
    static constexpr int N = 256;
    TFFT();
    void Transform(bool scaled);

    std::array<float, N> re{}, im{};
    const std::array<float, N>& Window() const { return window_; }
    const std::array<float, N>& InverseWindow() const { return inverse_; }
    float Sine(int i) const { return sine_[static_cast<size_t>(i)]; }

private:
    std::array<float, 3 * N / 4> sine_{};
    std::array<uint8_t, N> reverse_{};
    std::array<float, N> window_{}, inverse_{};
};

class TEqualizer {
public:
    static constexpr int kBands = 256;
    static constexpr int kBlock = 192, kHistory = 64;

    TEqualizer() { Flat(); }
    // Every band 1.0 at once, the history silent.
    void Flat();
    // The band moves to gain over seconds (at once below a millisecond).
    void SetBandGain(int band, float gain, double seconds);
    // A curve through 4 or 8 points (1.0 unity) laid over the 256 bands, the
    // first point on band 0, the last on band 255.
    void SetCurve(const std::vector<float>& points, double seconds);
    float BandGain(int band) const { return bands_[static_cast<size_t>(band)].current; }
    // Some band differs from 1.0 now or will: only then is there work.
    bool Active() const;
    // Filters count stereo frames (2 x int16 each) in place.
    void Equalize(int16_t* frames, size_t count);

private:
    struct TBand {
        float current = 1.0f, target = 1.0f, step = 0.0f;
    };
    void Advance(int frames);
    void Filter(int n, const int16_t* in, int16_t* out, bool full);

    std::array<TBand, kBands> bands_;
    std::array<float, kHistory> historyL_{}, historyR_{};
    TFFT fft_;
};

}  // namespace zel
