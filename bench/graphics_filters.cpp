// The whole-image filters on a full 1280x720 frame, as animations apply
// them when an effect text changes. Each run filters the same frame again
// and again (the steady work: no copy of a fresh input per iteration), and
// the program ends with ratios against two baselines of this run:
//   memcpy      one frame copied (3.5 MiB read, 3.5 MiB written)
//   plain loop  one pass over the frame that reads and writes every pixel
//               (the colour bits inverted), the least any filter does
// Goal: Blur(8, 8) and Zoom each within 4 ms, a tenth of a 25 fps frame on
// one core. Run with --benchmark_repetitions=N: the fastest repetition counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "graphics/ARGB8888Lib.h"

using namespace zel;

namespace {

constexpr int32_t kW = 1280, kH = 720;
constexpr size_t kFrameBytes = size_t(kW) * kH * 4;

// A photograph-like frame: smooth gradients with noise, opaque.
TARGB8888 Frame() {
    std::mt19937 rng(7);
    TARGB8888 img;
    img.NewImage(kW, kH);
    for (int32_t y = 0; y < kH; ++y) {
        uint32_t* row = img.Row(y);
        for (int32_t x = 0; x < kW; ++x)
            row[x] = 0xFF000000u | ((x * 255 / kW) << 16) | ((y * 255 / kH) << 8) | (rng() & 0x3F);
    }
    return img;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

void BM_PlainLoop(benchmark::State& state) {
    TARGB8888 img = Frame();
    for (auto _ : state) {
        for (int32_t y = 0; y < kH; ++y) {
            uint32_t* row = img.Row(y);
            for (int32_t x = 0; x < kW; ++x) row[x] ^= 0x00FFFFFFu;
        }
        benchmark::DoNotOptimize(img.Row(0));
        benchmark::ClobberMemory();
    }
}

template <class F>
void Filter(benchmark::State& state, F&& f) {
    TARGB8888 img = Frame();
    for (auto _ : state) {
        f(img);
        benchmark::DoNotOptimize(img.Row(0));
        benchmark::ClobberMemory();
    }
}

void BM_Blur8(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Blur(8, 8); });
}
void BM_Blur32(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Blur(32, 32); });
}
void BM_Zoom(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Zoom(kW / 2, kH / 2, 1.25f, 1.25f); });
}
void BM_ZoomOut(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Zoom(kW / 2, kH / 2, 0.75f, 0.75f); });
}
void BM_Gamma(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Gamma(1.5f); });
}
void BM_Saturation(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Saturation(-0.5f); });
}
void BM_ColourFilter(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.ColourFilter(0x80FF8000u, 3); });
}
void BM_Flip(benchmark::State& s) {
    Filter(s, [](TARGB8888& i) { i.Flip(true, true); });
}

// The save thumbnail: the frame onto 128 x 96.
void BM_ReduceThumbnail(benchmark::State& state) {
    TARGB8888 img = Frame(), thumb;
    thumb.NewImage(128, 96);
    for (auto _ : state) {
        img.ReduceDraw(thumb, 0, 0, 128, 96, 0, 0, kW, kH);
        benchmark::DoNotOptimize(thumb.Row(0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        void (*fn)(benchmark::State&);
    } runs[] = {{"memcpy", BM_Memcpy},
                {"plain_loop", BM_PlainLoop},
                {"Blur_8_8", BM_Blur8},
                {"Blur_32_32", BM_Blur32},
                {"Zoom_125", BM_Zoom},
                {"Zoom_75", BM_ZoomOut},
                {"Gamma", BM_Gamma},
                {"Saturation", BM_Saturation},
                {"ColourFilter", BM_ColourFilter},
                {"Flip", BM_Flip},
                {"ReduceDraw_thumbnail", BM_ReduceThumbnail}};
    for (const auto& r : runs) benchmark::RegisterBenchmark(r.name, r.fn)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    zel::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double copy = reporter.Time("memcpy"), plain = reporter.Time("plain_loop");
    if (copy <= 0 || plain <= 0) return 0;
    std::printf("\nRatios, 1280x720, this run (time / memcpy of one frame; time / a plain loop over it)\n");
    std::printf("%-24s %10s %10s %12s\n", "filter", "ms", "x memcpy", "x plain loop");
    for (const auto& r : runs) {
        const double t = reporter.Time(r.name);
        if (t > 0) std::printf("%-24s %10.2f %10.2f %12.2f\n", r.name, t / 1000.0, t / copy, t / plain);
    }
    return 0;
}
