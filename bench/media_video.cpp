// Video playback: how fast the one decode thread turns a 720p MPEG-4 video
// into ARGB pictures (against FFmpeg decoding the same file without the
// conversion), and how far a video's pictures drift from its sound over a
// minute of real-time play with the mixer pulled like a sound card.
//
// The videos are written at start into the temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "BenchRatio.h"
#include "media/VideoPlayer.h"
#include "media/VideoStream.h"
#include "media/VideoWriter.h"
#include "platform/Clock.h"
#include "platform/HeadlessDisplay.h"
#include "sound/Mixer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace zel {
namespace {

fs::path Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zel_bench_video_" + std::to_string(::getpid()));
        fs::create_directories(d / "GameData" / "movie");
        return d;
    }();
    return dir;
}

// A moving gradient under fine grain that changes every picture, so the
// encoder spends its bits as on film rather than on flat colour.
void Paint(int32_t w, int32_t h, int32_t n, uint32_t* px) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t grain =
                ((uint32_t(x) * 7919u + uint32_t(y) * 104729u + uint32_t(n) * 31u) * 2654435761u) >> 27;
            px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t((x + n * 4 + grain) & 0xFF) << 16 |
                                                    uint32_t((y + n * 2 + grain) & 0xFF) << 8 |
                                                    uint32_t((x + y + grain) & 0xFF);
        }
}

const std::string& Video720() {
    static const std::string path = [] {
        const std::string p = (Folder() / "GameData" / "movie" / "hd.avi").string();
        TVideoPlan plan;
        plan.width = 1280;
        plan.height = 720;
        plan.fps = 30;
        plan.frames = 150;
        plan.paint = [](int32_t n, uint32_t* px) { Paint(1280, 720, n, px); };
        std::string why;
        if (!WriteVideoFile(p, plan, &why)) std::fprintf(stderr, "cannot write the 720p video: %s\n", why.c_str());
        return p;
    }();
    return path;
}

// The 720p video decoded and converted to ARGB pictures on the calling
// thread, as the decode thread does it.
void BM_Decode720pToArgb(benchmark::State& state) {
    const std::string& path = Video720();
    int64_t pictures = 0;
    for (auto _ : state) {
        std::string why;
        auto stream = TVideoStream::Open(path, false, &why);
        if (!stream) {
            state.SkipWithError(why.c_str());
            return;
        }
        pictures += stream->DecodeAllForMeasurement();
    }
    state.counters["fps"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode720pToArgb)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The baseline: FFmpeg alone, one thread, decoding the same pictures.
void BM_Decode720pFFmpegOnly(benchmark::State& state) {
    const std::string& path = Video720();
    int64_t pictures = 0;
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fmt, nullptr);
        const AVCodec* codec = nullptr;
        const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(c, fmt->streams[vi]->codecpar);
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
        AVPacket* p = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        while (av_read_frame(fmt, p) >= 0) {
            if (p->stream_index == vi && avcodec_send_packet(c, p) >= 0)
                while (avcodec_receive_frame(c, f) == 0) ++pictures;
            av_packet_unref(p);
        }
        avcodec_send_packet(c, nullptr);
        while (avcodec_receive_frame(c, f) == 0) ++pictures;
        av_frame_free(&f);
        av_packet_free(&p);
        avcodec_free_context(&c);
        avformat_close_input(&fmt);
    }
    state.counters["fps"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode720pFFmpegOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// A minute of a 640 x 360, 25 fps video with sound played in real time: a
// thread pulls the mixer in 1024-frame periods as a sound card does, the
// frame loop runs at 60 frames a second. Each frame compares the start of
// the picture on the screen with the sound played so far: a picture is due
// while the sound is inside it, so the error is how far the sound lies
// outside the picture's 40 ms.
void BM_AvDrift60s(benchmark::State& state) {
    const std::string name = "drift.avi";
    TVideoPlan plan;
    plan.width = 640;
    plan.height = 360;
    plan.fps = 25;
    plan.frames = 25 * 60;
    plan.sound = true;
    std::string why;
    if (!WriteVideoFile((Folder() / "GameData" / "movie" / name).string(), plan, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        THeadlessDisplay display;
        display.SetScreenSize(640, 360);
        display.Initialize(false);
        TSoundMixer mixer(4);
        TSystemClock clock;
        TVideoPlayerHost host;
        host.display = &display;
        host.mixer = &mixer;
        host.clock = &clock;
        host.gameRoot = Folder().string();
        TZelDirectShowPlayer player(host);
        if (!player.Open(name)) {
            state.SkipWithError("cannot open the video");
            return;
        }
        std::atomic<uint64_t> played{0};
        std::atomic<bool> stop{false};
        std::thread card([&] {
            std::vector<int16_t> out(2048);
            const auto start = std::chrono::steady_clock::now();
            uint64_t done = 0;
            while (!stop.load()) {
                const auto us =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                while (done + 1024 <= uint64_t(us) * 441 / 10000) {
                    mixer.Render(out.data(), 1024);
                    done += 1024;
                    played.store(done);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        player.Play();
        double worst = 0, sum = 0;
        int64_t frames = 0, late = 0;
        const auto start = std::chrono::steady_clock::now();
        while (player.State() == 2) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * (frames + 1)));
            player.Update();
            // The picture shown: its number is in the writer's colour.
            const uint32_t px = display.ShownPicture()[size_t(180) * 640 + 320];
            const double pictureMs = FrameOfColour(px) * 40.0;
            const double soundMs = double(played.load()) * 1000.0 / 44100.0;
            // Frame numbers repeat every 40 frames (1.6 s): compare within that turn.
            double d = std::fmod(soundMs - pictureMs, 1600.0);
            if (d > 800) d -= 1600;
            if (d < -800) d += 1600;
            const double outside = d < 0 ? -d : std::max(0.0, d - 40.0);
            worst = std::max(worst, outside);
            sum += outside;
            late += outside > 40;
            ++frames;
        }
        stop.store(true);
        card.join();
        state.counters["worst_ms"] = worst;
        state.counters["mean_ms"] = frames ? sum / double(frames) : 0;
        state.counters["frames_over_40ms"] = double(late);
        state.counters["frames"] = double(frames);
    }
}
BENCHMARK(BM_AvDrift60s)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace zel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zel::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    zel::bench::RatioReporter::PrintHeading("Video decoding (time of ours / time of FFmpeg alone)");
    reporter.PrintRatio("720p to ARGB vs FFmpeg's decode", "BM_Decode720pToArgb", "BM_Decode720pFFmpegOnly");
    std::error_code ec;
    fs::remove_all(zel::Folder(), ec);
    benchmark::Shutdown();
    return 0;
}
