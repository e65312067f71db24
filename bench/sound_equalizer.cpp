// The stream tracks' sound shaping: the equalizer's 192-frame block (one FFT
// pair for both channels) and the gain control over a half buffer of 16384
// frames, each as a share of the real time that half lasts, against copying
// the same samples and against decoding the half from Ogg Vorbis without
// shaping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "sound/FFTLib.h"
#include "sound/OggDataLib.h"
#include "sound/SoundFixtures.h"
#include "sound/uAGC.h"

namespace zel {
namespace {

constexpr size_t kHalf = 16384;  // frames in a half of the default stream buffer

std::vector<int16_t> Music() {
    std::vector<int16_t> pcm(kHalf * 2);
    for (size_t i = 0; i < kHalf; ++i) {
        const double t = double(i) / 44100;
        pcm[2 * i] = int16_t(9000 * std::sin(2 * 3.14159265 * 220 * t) + 3000 * std::sin(2 * 3.14159265 * 5000 * t));
        pcm[2 * i + 1] = int16_t(9000 * std::sin(2 * 3.14159265 * 330 * t));
    }
    return pcm;
}

void BM_CopyHalf(benchmark::State& state) {
    const std::vector<int16_t> src = Music();
    std::vector<int16_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_CopyHalf)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The steady work: the curve is set once and every band stays away from 1,
// so each half is filtered block by block.
void BM_EqualizeHalf(benchmark::State& state) {
    const std::vector<int16_t> src = Music();
    std::vector<int16_t> pcm(src.size());
    TEqualizer eq;
    eq.SetCurve({0.3f, 1.0f, 1.0f, 0.6f}, 0);
    for (auto _ : state) {
        std::memcpy(pcm.data(), src.data(), src.size() * 2);
        eq.Equalize(pcm.data(), kHalf);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["blocks"] = double((kHalf + 127) / 128);
}
BENCHMARK(BM_EqualizeHalf)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_AgcHalf(benchmark::State& state) {
    const std::vector<int16_t> src = Music();
    std::vector<int16_t> pcm(src.size());
    TAGC agc;
    agc.Configure(30000, 800, 0.05f, 1.0f);
    for (auto _ : state) {
        std::memcpy(pcm.data(), src.data(), src.size() * 2);
        agc.Process(pcm.data(), pcm.size() * 2);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(BM_AgcHalf)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_DecodeHalf(benchmark::State& state) {
    const std::vector<int16_t> music = Music();
    std::vector<int16_t> longer;
    for (int k = 0; k < 8; ++k) longer.insert(longer.end(), music.begin(), music.end());
    TOggData track(kHalf * 4 * 2);
    track.Open(std::make_shared<const std::vector<uint8_t>>(test::MakeOgg(44100, 2, longer)));
    track.Play(true);
    std::vector<int16_t> out(kHalf * 2);
    for (auto _ : state) {
        track.DecodeChunk(out.data(), out.size() * 2, 0);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DecodeHalf)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace zel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zel::bench::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double halfUs = 1e6 * double(zel::kHalf) / 44100;
    const double eq = rep.Time("BM_EqualizeHalf"), agc = rep.Time("BM_AgcHalf"), copy = rep.Time("BM_CopyHalf");
    if (eq > 0 && agc > 0 && copy > 0) {
        const double blocks = double((zel::kHalf + 127) / 128);
        std::printf(
            "\nequalizer: %.2f us a 192-frame block; equalizer + gain control: %.3f %% of one core per stream\n",
            (eq - copy) / blocks, 100.0 * (eq + agc - 2 * copy) / halfUs);
    }
    zel::bench::RatioReporter::PrintHeading("sound shaping of one half (16384 frames)");
    rep.PrintRatio("equalizer / copy of the samples", "BM_EqualizeHalf", "BM_CopyHalf");
    rep.PrintRatio("gain control / copy of the samples", "BM_AgcHalf", "BM_CopyHalf");
    rep.PrintRatio("equalizer / Vorbis decode of the half", "BM_EqualizeHalf", "BM_DecodeHalf");
    rep.PrintRatio("gain control / Vorbis decode of the half", "BM_AgcHalf", "BM_DecodeHalf");
    benchmark::Shutdown();
    return 0;
}
