// The SDL sound output on SDL's dummy driver, whose thread sleeps a period
// between calls as a real card's does: a pause must leave that thread mostly
// asleep (a silent game costs next to no wake-ups), a resume must bring sound
// within a period, and neither closing a paused output nor quitting SDL's
// audio under it may hang.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/AudioOutput.h"

namespace zel {
namespace {

using namespace std::chrono_literals;

// Context switches of the threads whose name starts with prefix.
long SwitchesOfThreads(const std::string& prefix) {
    long total = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + e->d_name;
        std::string name;
        std::getline(std::ifstream(dir + "/comm"), name);
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    closedir(d);
    return total;
}

template <class Pred>
bool WaitFor(Pred p, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!p()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(SdlAudioOutput, APausedOutputSleepsUntilTheResumeAndClosesWhilePaused) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<IAudioOutput> out = MakeSdlAudioOutput();
    std::atomic<int> renders{0};
    std::atomic<bool> pauseNext{false};
    std::string err;
    const IAudioOutput::RenderFn render = [&](int16_t* pcm, size_t frames) {
        std::fill(pcm, pcm + 2 * frames, int16_t{0});
        ++renders;
        // As the mixer does: the pause is decided inside a render.
        if (pauseNext.exchange(false)) out->SetPaused(true);
    };
    ASSERT_TRUE(out->Open(render, &err)) << err;
    ASSERT_TRUE(WaitFor([&] { return renders.load() >= 2; }, 2000ms));
    ASSERT_GE(SwitchesOfThreads("SDLAudio"), 0);

    pauseNext = true;
    const int before = renders.load();
    ASSERT_TRUE(WaitFor([&] { return renders.load() > before; }, 2000ms));
    std::this_thread::sleep_for(100ms);  // the thread parks after that render
    const long switches = SwitchesOfThreads("SDLAudio");
    const int parkedRenders = renders.load();
    std::this_thread::sleep_for(500ms);  // about ten periods of 46 ms
    EXPECT_EQ(renders.load(), parkedRenders);
    // Parked, it looks up four times a second, each look followed by SDL's
    // own period sleep: at most five wake-ups here (SDL's pause: ten or more).
    EXPECT_LE(SwitchesOfThreads("SDLAudio") - switches, 5) << "the paused card's thread kept waking";

    // A resume from another thread renders again within a period or so.
    const auto resumed = std::chrono::steady_clock::now();
    out->SetPaused(false);
    ASSERT_TRUE(WaitFor([&] { return renders.load() > parkedRenders; }, 2000ms));
    // A period is 46 ms; the slack is for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - resumed, 150ms);
    ASSERT_TRUE(WaitFor([&] { return renders.load() > parkedRenders + 2; }, 2000ms)) << "it went on after the resume";

    // Paused again, then closed: the parked thread is let go.
    pauseNext = true;
    const int again = renders.load();
    ASSERT_TRUE(WaitFor([&] { return renders.load() > again; }, 2000ms));
    std::this_thread::sleep_for(100ms);
    auto closed = std::async(std::launch::async, [&] { out->Close(); });
    EXPECT_EQ(closed.wait_for(2s), std::future_status::ready) << "closing a paused output hung";
    closed.wait();

    // Opened again and paused, then SDL's audio quits under it (as SDL_Quit
    // does at the end of a run): SDL takes the device's lock, which the
    // parked callback holds; it lets go within a quarter second.
    ASSERT_TRUE(out->Open(render, &err)) << err;
    pauseNext = true;
    const int reopened = renders.load();
    ASSERT_TRUE(WaitFor([&] { return renders.load() > reopened; }, 2000ms));
    std::this_thread::sleep_for(100ms);
    auto quit = std::async(std::launch::async, [] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
    EXPECT_EQ(quit.wait_for(2s), std::future_status::ready) << "quitting SDL's audio under a paused output hung";
    quit.wait();
    out.reset();
}

}  // namespace
}  // namespace zel
