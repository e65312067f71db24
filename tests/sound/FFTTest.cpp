// The stream tracks' equalizer (its 256-point FFT, the band curve, the block
// filter) and the gain control.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "sound/FFTLib.h"
#include "sound/uAGC.h"

namespace zel {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(FFT, MatchesAPlainDftAndTheScaledTransformUndoesIt) {
    TFFT fft;
    std::vector<std::complex<double>> x(TFFT::N);
    uint32_t seed = 12345;
    for (int i = 0; i < TFFT::N; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double a = double(seed >> 16 & 0x7FFF) - 16384, b = double(seed >> 1 & 0x7FFF) - 16384;
        x[size_t(i)] = {a, b};
        fft.re[size_t(i)] = float(a);
        fft.im[size_t(i)] = float(b);
    }
    fft.Transform(false);
    for (int k = 0; k < TFFT::N; ++k) {
        std::complex<double> sum = 0;
        for (int n = 0; n < TFFT::N; ++n) sum += x[size_t(n)] * std::polar(1.0, -2 * kPi * k * n / TFFT::N);
        ASSERT_NEAR(fft.re[size_t(k)], sum.real(), 2.0) << "bin " << k;
        ASSERT_NEAR(fft.im[size_t(k)], sum.imag(), 2.0) << "bin " << k;
    }
    fft.Transform(true);
    for (int i = 0; i < TFFT::N; ++i) {
        EXPECT_NEAR(fft.re[size_t(i)], x[size_t(i)].real(), 0.05);
        EXPECT_NEAR(fft.im[size_t(i)], x[size_t(i)].imag(), 0.05);
    }
    // The table's fixed points and the window's ends and middle.
    EXPECT_EQ(fft.Sine(0), 0.0f);
    EXPECT_EQ(fft.Sine(64), 1.0f);
    EXPECT_FLOAT_EQ(fft.Sine(32), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(fft.Window()[0], 0.5f);
    EXPECT_FLOAT_EQ(fft.Window()[128], 1.0f);
}

std::vector<int16_t> Noise(size_t frames, int amplitude) {
    std::vector<int16_t> out(frames * 2);
    uint32_t seed = 99;
    for (auto& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(int(seed >> 16) % (2 * amplitude + 1) - amplitude);
    }
    return out;
}

// Every band at g scales the sound by g: the window, the overlap of blocks,
// the history and the short last block all have to be right for that.
TEST(Equalizer, EqualBandsScaleTheSound) {
    for (size_t frames : {size_t(100), size_t(192), size_t(1000), size_t(4096 + 37)}) {
        SCOPED_TRACE(frames);
        TEqualizer eq;
        for (int b = 0; b < TEqualizer::kBands; ++b) eq.SetBandGain(b, 0.5f, 0);
        ASSERT_TRUE(eq.Active());
        const std::vector<int16_t> in = Noise(frames, 20000);
        std::vector<int16_t> out = in;
        eq.Equalize(out.data(), frames);
        int worst = 0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max(worst, std::abs(out[i] - int(std::lround(in[i] * 0.5))));
        EXPECT_LE(worst, 1);
    }
}

TEST(Equalizer, CurvesOverTheBands) {
    TEqualizer eq;
    eq.SetCurve({1, 1, 1, 1}, 0);
    for (int b = 0; b < TEqualizer::kBands; ++b) ASSERT_EQ(eq.BandGain(b), 1.0f) << b;
    EXPECT_FALSE(eq.Active());  // flat: the sound passes untouched
    eq.SetCurve({1, 0, 0, 1}, 0);
    EXPECT_EQ(eq.BandGain(0), 1.0f);
    EXPECT_EQ(eq.BandGain(255), 1.0f);
    EXPECT_EQ(eq.BandGain(128), 0.0f);
    for (int b = 90; b <= 165; ++b) EXPECT_EQ(eq.BandGain(b), 0.0f) << b;
    // Over time: partway after half the time (a full block moves the gains by
    // its 192 frames though it hands on 128, so a little more than half),
    // there after the whole.
    TEqualizer slow;
    slow.SetCurve({0, 0, 0, 0, 0, 0, 0, 0}, 0.1);  // 4410 frames
    std::vector<int16_t> pcm(2 * 2205, 1000);
    slow.Equalize(pcm.data(), 2205);
    EXPECT_GT(slow.BandGain(0), 0.15f);
    EXPECT_LT(slow.BandGain(0), 0.5f);
    pcm.assign(2 * 4410, 1000);
    slow.Equalize(pcm.data(), 4410);
    EXPECT_EQ(slow.BandGain(0), 0.0f);
    EXPECT_EQ(pcm.back(), 0);
}

// A whole band turned down takes its tone out and leaves another.
TEST(Equalizer, ALowCurveTakesOutHighTones) {
    const size_t frames = 8192;
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / 44100;
        const auto v = int16_t(8000 * std::sin(2 * kPi * 344.5 * t) + 8000 * std::sin(2 * kPi * 8010 * t));
        pcm[2 * i] = pcm[2 * i + 1] = v;
    }
    TEqualizer eq;
    eq.SetCurve({1, 0, 0, 0}, 0);
    eq.Equalize(pcm.data(), frames);
    auto power = [&](double hz) {
        double re = 0, im = 0;
        for (size_t i = 1024; i < frames - 256; ++i) {
            re += pcm[2 * i] * std::cos(2 * kPi * hz * double(i) / 44100);
            im += pcm[2 * i] * std::sin(2 * kPi * hz * double(i) / 44100);
        }
        return std::sqrt(re * re + im * im) / double(frames - 1280);
    };
    EXPECT_GT(power(344.5), 2500);  // 4000 for a full 8000 sine
    EXPECT_LT(power(8010), 100);
}

TEST(GainControl, FollowsTheTable) {
    struct Case {
        const char* what;
        int32_t target, threshold;
        float rate, initial;
        int16_t level;  // every sample of the passage
        size_t samples;
        float wantGain;    // after the passage
        int16_t wantLast;  // the last sample out
    } cases[] = {
        {"off: target 0", 0, 800, 0.05f, 1.0f, 1000, 100, 1.0f, 1000},
        {"off: target below the threshold", 700, 800, 0.05f, 1.0f, 1000, 100, 1.0f, 1000},
        {"quiet passage: one raise after the window", 30000, 800, 0.05f, 1.0f, 10000, 0x3001, 1.15f, 10000},
        {"a sample at the target lowers the gain and is clamped", 30000, 800, 0.05f, 2.0f, 20000, 1,
         2.0f - 0.05f * 40000 / 30000, 32760},
        {"silence with a large rate eases toward 1 without swinging past", 30000, 800, 0.9f, 3.0f, 10, 0x3000 * 2 + 10,
         1.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAGC agc;
        agc.Configure(c.target, c.threshold, c.rate, c.initial);
        std::vector<int16_t> pcm(c.samples, c.level);
        agc.Process(pcm.data(), pcm.size() * 2);
        EXPECT_NEAR(agc.Gain(), c.wantGain, 1e-4);
        EXPECT_EQ(pcm.back(), c.wantLast);
    }
}

TEST(GainControl, StaysFiniteOnSilenceAndHugeSettings) {
    TAGC agc;
    agc.Configure(30000, 0, 1e30f, std::nanf(""));
    std::vector<int16_t> zeros(0x3000 * 3, 0);
    agc.Process(zeros.data(), zeros.size() * 2);  // a window whose peak is 0
    EXPECT_TRUE(std::isfinite(agc.Gain()));
    std::vector<int16_t> loud(1000, 32767);
    agc.Process(loud.data(), loud.size() * 2);
    EXPECT_TRUE(std::isfinite(agc.Gain()));
    EXPECT_GE(agc.Gain(), TAGC::kMinGain);
    for (int16_t s : loud) EXPECT_LE(std::abs(int(s)), 32760);
}

}  // namespace
}  // namespace zel
