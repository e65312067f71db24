// Motion movies (".m") on 1280x720 frames:
//   JPEG frame     seek to the other of two JPEG frames and decode it
//                  (TMotionMovie row decoder into the frame bitmap) against
//                  libjpeg-turbo decoding the same file into rows of a buffer
//                  it keeps, with the movie decoder's settings (fast integer
//                  IDCT, no smoothing); the goal is at most 1.15x
//   masked frame   a colour JPEG and its grey alpha JPEG, against the same
//                  baseline (two decodes: about 1.5x expected)
//   565 frame      raw 5-6-5 pixels converted one by one, against memcpy of
//                  the same 16-bit rows
//   seek           a random frame of a 20000-frame movie through an index of
//                  every 8th frame, against the same movie without an index
// The program ends with a table of ratios from this run. Run with
// --benchmark_repetitions=N: the fastest repetition of each counts.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <cstring>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "anim/uMotionMovieWriter.h"
#include "anim/uMovieDecoder.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/JpegCodec.h"

using namespace zel;

namespace {

constexpr int kW = 1280, kH = 720;

// Shading with some grain and a soft alpha ramp.
TARGB8888 Picture(int seed) {
    std::mt19937 rng(seed);
    TARGB8888 img;
    img.NewImage(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int r = (x * 200 / kW + ((x / 97 + y / 61) & 1) * 40 + seed * 30) & 255;
            const int g = (y * 180 / kH + 30 + int(rng() % 9)) & 255;
            const int b = ((x + y) * 160 / (kW + kH) + 60 + int(rng() % 5)) & 255;
            const int a = std::min(255, (x + y) * 255 / 900);
            img.Row(y)[x] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    return img;
}

std::vector<uint8_t> TwoFrames(int32_t type) {
    TMotionMovieWriter w;
    w.SetDuration(200);
    for (int i = 0; i < 2; ++i) w.AddPicture(Picture(i), type, 90);
    return w.Finish();
}

void DecodeFrames(benchmark::State& state, int32_t type) {
    TMotionMovie m;
    if (!m.Parse(TwoFrames(type))) state.SkipWithError("the movie does not load");
    int32_t frame = 0;
    for (auto _ : state) {
        m.SeekFrame(frame ^= 1);
        benchmark::DoNotOptimize(m.CurrentBitmap());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MovieJpegFrame(benchmark::State& state) { DecodeFrames(state, mfJpeg); }
void BM_MovieMaskedFrame(benchmark::State& state) { DecodeFrames(state, mfJpegWithMask); }
void BM_Movie565Frame(benchmark::State& state) { DecodeFrames(state, mfRgb565); }

void BM_LibjpegTurboFrame(benchmark::State& state) {
    std::vector<uint8_t> file;
    EncodeJpeg(Picture(0), 90, file);
    std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    for (auto _ : state) {
        jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&c, TRUE);
        c.out_color_space = JCS_EXT_BGRX;
        c.dct_method = JDCT_IFAST;
        c.do_block_smoothing = FALSE;
        jpeg_start_decompress(&c);
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = pixels.data() + size_t(c.output_scanline) * kW * 4;
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        benchmark::DoNotOptimize(pixels.data());
    }
    jpeg_destroy_decompress(&c);
    state.SetItemsProcessed(state.iterations());
}

void BM_Memcpy565Rows(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 2, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void Seek(benchmark::State& state, int32_t indexStep) {
    TMotionMovieWriter w;
    w.SetDuration(20000 * 33);
    w.SetIndexStep(indexStep);
    TARGB8888 tiny;
    tiny.NewImage(2, 2, 0xFF000000);
    for (int i = 0; i < 20000; ++i) w.AddPicture(tiny, mfBgr24, 90);
    TMotionMovie m;
    if (!m.Parse(w.Finish())) state.SkipWithError("the movie does not load");
    std::mt19937 rng(7);
    for (auto _ : state) {
        m.SeekFrame(static_cast<int32_t>(rng() % 20000));
        benchmark::DoNotOptimize(m.CurrentFrame());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MovieSeekIndexed(benchmark::State& state) { Seek(state, 8); }
void BM_MovieSeekWithoutIndex(benchmark::State& state) { Seek(state, 0); }

}  // namespace

BENCHMARK(BM_MovieJpegFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieMaskedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Movie565Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy565Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieSeekIndexed);
BENCHMARK(BM_MovieSeekWithoutIndex);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zel::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    zel::bench::RatioReporter::PrintHeading("Motion movies, 1280x720 frames");
    reporter.PrintRatio("JPEG frame / libjpeg-turbo", "BM_MovieJpegFrame", "BM_LibjpegTurboFrame");
    reporter.PrintRatio("masked frame / libjpeg-turbo", "BM_MovieMaskedFrame", "BM_LibjpegTurboFrame");
    reporter.PrintRatio("565 frame / memcpy of its rows", "BM_Movie565Frame", "BM_Memcpy565Rows");
    reporter.PrintRatio("seek without index / with index", "BM_MovieSeekWithoutIndex", "BM_MovieSeekIndexed");
    benchmark::Shutdown();
    return 0;
}
