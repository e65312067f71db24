// The equalizer heard: tests/games/equalizer plays two tones as music and
// turns the high bands down with "eq" after 1.5 s. In the recording the
// high tone is gone afterwards and the low one is as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

// The amplitude of one frequency in [from, to) seconds of a channel.
double Amplitude(const std::vector<int16_t>& s, double hz, double from, double to) {
    const size_t a = size_t(from * 44100), b = std::min(s.size(), size_t(to * 44100));
    double re = 0, im = 0;
    for (size_t i = a; i < b; ++i) {
        const double w = 2 * 3.14159265358979 * hz * double(i) / 44100;
        re += s[i] * std::cos(w);
        im += s[i] * std::sin(w);
    }
    return b > a ? 2 * std::sqrt(re * re + im * im) / double(b - a) : 0;
}

TEST(EqualizerGame, TheCurveTakesTheHighToneOutOfTheMusic) {
    const auto work = WorkFolder("equalizer");
    const RunResult r = RunGame("equalizer", work, {.frames = 60, .step = 100, .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "shaped"), "1");
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    ASSERT_GE(left.size(), size_t(5.5 * 44100));
    // Before: both tones (each about 0.4 of full scale; the stream is heard
    // from about 0.6 s, behind the half buffer queued at its start).
    const double lowBefore = Amplitude(left, 344.5, 0.8, 1.8), highBefore = Amplitude(left, 6890, 0.8, 1.8);
    // After: the half buffer already decoded when "eq" came has played out
    // by 3 s. The low tone sits on bands 3 and 4, where the curve falling
    // from 1 toward the second point (0) is still about 0.9.
    const double lowAfter = Amplitude(left, 344.5, 3.0, 5.5), highAfter = Amplitude(left, 6890, 3.0, 5.5);
    EXPECT_GT(lowBefore, 10000);
    EXPECT_GT(highBefore, 10000);
    EXPECT_NEAR(lowAfter / lowBefore, 0.9, 0.07) << lowBefore << " -> " << lowAfter;
    EXPECT_LT(highAfter / highBefore, 0.05) << highBefore << " -> " << highAfter;
    std::filesystem::remove_all(work);
}

// A gain-control word during an equalizer fade leaves the fade running: the
// same game with the curve reached over a second, and "agc" 100 ms into it.
TEST(EqualizerGame, AGainControlWordLeavesARunningFadeAlone) {
    const auto work = WorkFolder("equalizer_agc");
    const auto src = work / "src";
    std::filesystem::remove_all(src);
    std::filesystem::copy(GameSource("equalizer"), src, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(zel::AtomicWriteFile((src / "StartUp.s").string(),
                                     "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,shaped\r\n"
                                     "\\scp,snd[0]\r\n\\l,\"music.ogg\"\r\n\\p,1\r\n\\wait,1500\r\n"
                                     "\\scp,snd[0]\r\n\\eq,255,0,0,0,0,0,0,0,1000\r\n\\wait,100\r\n"
                                     "\\scp,snd[0]\r\n\\agc,0\r\n\\cal,shaped=1\r\n\\wait,5000\r\n"));
    const auto root = work / "game";
    std::filesystem::remove_all(root);
    ASSERT_TRUE(PackGame(src, root, true));
    const RunResult r = RunPacked(root, work, {.frames = 60, .step = 100, .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "shaped"), "1");
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    ASSERT_GE(left.size(), size_t(5.5 * 44100));
    const double highBefore = Amplitude(left, 6890, 0.8, 1.8), highAfter = Amplitude(left, 6890, 3.5, 5.5);
    EXPECT_GT(highBefore, 10000);
    EXPECT_LT(highAfter / highBefore, 0.05) << highBefore << " -> " << highAfter;
    std::filesystem::remove_all(work);
}

}  // namespace
