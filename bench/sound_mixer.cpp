// The sound mixer: one streaming music track and 15 looping effects rendered
// a device period (1024 frames) at a time, one half-buffer mix of the stream
// tracks, each as a share of the real time the sound lasts; and how long an
// effect takes from its play call to its first sample on the SDL device.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "BenchRatio.h"
#include "platform/Clock.h"
#include "sound/Sound.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFixtures.h"

namespace zel {
namespace {

struct TScene {
    // The device is built with a null output and this struct never initialises it, so the
    // benchmarks drive mixing themselves through Pull and MixHalf instead of through an audio
    // callback.
    TDDSD7 dev{nullptr};
    TSystemClock clock;
    test::TFileMap files;
    // Declared after dev, clock and files so that those exist when TSound is built from them, and
    // so that sound is destroyed before them.
    std::unique_ptr<TSound> sound;
    TScene() {
        files.Add("bgm.ogg", test::MakeOgg(44100, 2, test::Tone(44100, 2, 8.0, 330)));
        files.Add("se.ogg", test::MakeOgg(44100, 2, test::Tone(44100, 2, 0.7, 880)));
        sound = std::make_unique<TSound>(dev, files.Files(), clock, 0x20000);
        sound->Streams().Load(0, "bgm.ogg", 0, false, 0);
        sound->Streams().Play(0, true);
        for (int i = 0; i < 15; ++i) {
            sound->Effects().Load(i, "se.ogg", 0, false, 2);
            sound->Effects().SetVolume(i, 40);
            sound->Effects().Play(i, true, i * 37);
        }
    }
};

// At 44100 frames a second, 1024 frames is 1000 × 1024 / 44100 ≈ 23.2 ms of sound.
constexpr size_t kPeriod = 1024;

void BM_Mix_1Stream_15Effects(benchmark::State& state) {
    TScene s;
    // Interleaved stereo: two int16 samples per frame, so 2048 samples.
    std::vector<int16_t> out(kPeriod * 2);
    for (auto _ : state) {
        s.dev.Pull(out.data(), kPeriod);  // includes the stream's refills as they fall due
        benchmark::DoNotOptimize(out.data());
    }
    // The real time one Pull covers, so the time per iteration can be read as a share of it.
    state.counters["period_ms"] = 1000.0 * kPeriod / 44100;
}
BENCHMARK(BM_Mix_1Stream_15Effects)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MixHalf_1Track(benchmark::State& state) {
    TScene s;
    // With the effects gone, only the stream track is left for MixHalf to mix.
    s.sound->Effects().ClearAll();
    for (auto _ : state) s.sound->Streams().Player().MixHalf();
    // 1000 × 65536 / 176400 ≈ 371.5 ms, the real time one MixHalf is compared with.
    state.counters["half_ms"] = 1000.0 * 0x10000 / 176400;
}
BENCHMARK(BM_MixHalf_1Track)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The SDL device (its dummy driver when there is no card) with a render
// callback that notes when the effect's first sample goes out.
class TWatchingOutput final : public IAudioOutput {
public:
    // Shared between the thread that runs the render callback and EffectLatency, which arms, plays
    // and polls.
    std::atomic<int64_t> firstSampleNs{0};
    std::atomic<bool> armed{false};
    bool Open(RenderFn render, std::string* err) override {
        return inner_->Open(
            [this, render](int16_t* out, size_t frames) {
                render(out, frames);
                // When disarmed, the added cost per period is one atomic load.
                if (!armed.load()) return;
                // Only the effect is loaded in EffectLatency, so the first non-zero sample in the
                // interleaved period is taken as the start of the effect.
                for (size_t k = 0; k < frames * 2; ++k)
                    if (out[k] != 0) {
                        // The time is stored before the flag is cleared, so once the poller sees
                        // armed false the timestamp is already there.
                        firstSampleNs.store(Now());
                        armed.store(false);
                        return;
                    }
            },
            err);
    }
    void Close() override { inner_->Close(); }
    // Both t0 and firstSampleNs come from this steady clock, so their difference does not depend
    // on wall-clock changes.
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    std::unique_ptr<IAudioOutput> inner_ = MakeSdlAudioOutput();
};

void EffectLatency() {
    auto watch = std::make_unique<TWatchingOutput>();
    // watch is moved into the device on the next line, so a raw pointer is kept beforehand to
    // reach its atomics.
    TWatchingOutput* w = watch.get();
    TDDSD7 dev(std::move(watch));
    dev.Initialize();
    if (dev.Silent()) {
        std::printf("effect start latency: no audio device could be opened\n");
        return;
    }
    TSystemClock clock;
    test::TFileMap files;
    files.Add("se.ogg", test::MakeOgg(44100, 2, test::Tone(44100, 2, 0.2, 880)));
    TSound sound(dev, files.Files(), clock, 0x20000);
    sound.Effects().Load(0, "se.ogg", 0, false, 2);
    double worst = 0, sum = 0;
    const int runs = 20;
    for (int r = 0; r < runs; ++r) {
        // A wait that varies from 37 to 43 ms, so successive play calls fall at different points
        // of the device period.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 + r % 7));
        w->firstSampleNs.store(0);
        w->armed.store(true);
        const int64_t t0 = TWatchingOutput::Now();
        sound.Effects().Play(0, false, 0);
        while (w->armed.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // For example, firstSampleNs − t0 = 12,500,000 ns gives 12.5 ms.
        const double ms = double(w->firstSampleNs.load() - t0) / 1e6;
        worst = std::max(worst, ms);
        sum += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));  // let it end
    }
    // SDL_GetCurrentAudioDriver can return null, which prints as "?".
    std::printf(
        "effect start latency (play call to first sample in a device period, SDL driver %s): "
        "mean %.1f ms, worst %.1f ms over %d starts\n",
        SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", sum / runs, worst, runs);
}

}  // namespace
}  // namespace zel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zel::bench::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // period ≈ 23,219,955 ns and half ≈ 371,519,274 ns. Both benchmarks report in microseconds,
    // and the 1e3 factor below takes such a time to nanoseconds; for example, 500 µs per Pull is
    // 500e3 / 23.2e6 ≈ 2.15 %.
    const double period = 1e9 * 1024 / 44100, half = 1e9 * 0x10000 / 176400;
    if (rep.times.count("BM_Mix_1Stream_15Effects"))
        std::printf("mix of 1 stream + 15 effects: %.2f %% of real time (one core)\n",
                    100.0 * rep.times["BM_Mix_1Stream_15Effects"] * 1e3 / period);
    if (rep.times.count("BM_MixHalf_1Track"))
        std::printf("MixHalf of one track: %.2f %% of the half's real time\n",
                    100.0 * rep.times["BM_MixHalf_1Track"] * 1e3 / half);
    // The latency is measured outside the benchmark framework, after every timed run.
    zel::EffectLatency();
    benchmark::Shutdown();
    return 0;
}
