// Sound in a headless play-through: tests/games/sound plays an effect when
// the player clicks. With a click replayed in frame 10 (seen by the script
// in frame 11, 100 ms frames) the recorded sound is silent until the frame
// of the click and holds the effect right after it; without the click it
// stays silent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

TEST(SoundGame, AClickPlaysTheEffectAtItsFrame) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    const fs::path work = WorkFolder("sound");
    const fs::path root = work / "game";
    ASSERT_TRUE(PackGame(GameSource("sound"), root, false));
    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "with the click" : "without it");
        const RunResult r =
            RunPacked(root, work,
                      {.frames = 30, .step = 100, .input = click ? GameFile("sound", "play.txt") : "", .audio = true});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.wav.empty());
        const std::vector<int16_t> left = WavLeftChannel(r.wav);
        const std::string& vars = r.dump;
        ASSERT_GE(left.size(), size_t(2.9 * 44100));  // 30 frames of 100 ms
        size_t first = left.size();
        for (size_t i = 0; i < left.size(); ++i)
            if (std::abs(int(left[i])) > 200) {
                first = i;
                break;
            }
        ASSERT_FALSE(vars.empty());  // the dump was written
        // Sound in a span of the recording.
        auto loud = [&](double from, double to) {
            for (size_t i = size_t(from * 44100); i < size_t(to * 44100) && i < left.size(); ++i)
                if (std::abs(int(left[i])) > 200) return true;
            return false;
        };
        if (click) {
            EXPECT_GE(first, size_t(1.0 * 44100)) << "the effect played before the click";
            EXPECT_LE(first, size_t(1.3 * 44100)) << "the effect came late: sample " << first;
            EXPECT_NE(vars.find("2\tclicked\tint\t1\t1\n"), std::string::npos);
            // The voice of the message window after its half-second wait (a
            // stream starts behind the half buffer already queued, so later
            // than an effect does).
            EXPECT_FALSE(loud(1.35, 1.6));
            EXPECT_TRUE(loud(1.6, 2.8));
            EXPECT_NE(vars.find("2\tvoiced\tint\t1\t1\n"), std::string::npos);
        } else {
            EXPECT_EQ(first, left.size()) << "sound without a click, at sample " << first;
            EXPECT_NE(vars.find("2\tclicked\tint\t1\t0\n"), std::string::npos);
        }
    }
    fs::remove_all(work);
}

// An effect's loop tag is kept when the file is loaded whole: the two-second
// effect of tests/games/seloop goes back from 0.5 s to its start once, so
// its 200 Hz half lasts until 1.5 s and its 300 Hz half follows.
TEST(SoundGame, AnEffectsLoopTagSendsItBackOnce) {
    const fs::path work = WorkFolder("seloop");
    const RunResult r = RunGame("seloop", work, {.frames = 30, .step = 100, .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    size_t start = left.size();
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(int(left[i])) > 200) {
            start = i;
            break;
        }
    ASSERT_LT(start + size_t(2.0 * 44100), left.size()) << "the effect was not heard";
    // The pitch of a span of the effect, from its zero crossings.
    auto hertz = [&](double from, double to) {
        int crossings = 0;
        const size_t a = start + size_t(from * 44100), b = start + size_t(to * 44100);
        for (size_t i = a + 1; i < b; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
        return crossings / 2.0 / (to - from);
    };
    EXPECT_NEAR(hertz(0.1, 0.45), 200, 10);
    EXPECT_NEAR(hertz(1.05, 1.45), 200, 10) << "the loop tag was not taken";
    EXPECT_NEAR(hertz(1.55, 1.95), 300, 10);
    fs::remove_all(work);
}

// Clearing a window without a speaker's name fades its voice out over half
// a second (tests/games/narration clears it 0.3 s into a 1.1 s voice).
TEST(SoundGame, ClearingANamelessWindowFadesItsVoice) {
    const fs::path work = WorkFolder("narration");
    const RunResult r = RunGame("narration", work, {.frames = 40, .step = 100, .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    auto peak = [&](double from, double to) {
        int p = 0;
        for (size_t i = size_t(from * 44100); i < size_t(to * 44100) && i < left.size(); ++i)
            p = std::max(p, std::abs(int(left[i])));
        return p;
    };
    // Heard from about 0.7 s to 1.75 s when it plays out; the clear at 0.3 s
    // fades it from about 1.1 s to silence by 1.65 s.
    EXPECT_GT(peak(0.75, 1.05), 5000) << "the voice was not heard";
    EXPECT_LT(peak(1.4, 1.5), 12000) << "the voice did not fade";
    EXPECT_LT(peak(1.65, 1.72), 500) << "the voice played on after the window was cleared";
    fs::remove_all(work);
}

}  // namespace
