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

// A wait for a stream channel ends when its play state does (the decoder is
// done), not when its last sound has been heard out a few periods later: two
// runs of the same music played once, one polling "?p" and one waiting with
// "wav".
TEST(EqualizerGame, AWaitForAChannelEndsWithItsPlayState) {
    const auto work = WorkFolder("wav_wait");
    auto run = [&work](const std::string& after, int frames) {
        const auto src = work / "src";
        std::filesystem::remove_all(src);
        std::filesystem::copy(GameSource("equalizer"), src, std::filesystem::copy_options::recursive);
        EXPECT_TRUE(zel::AtomicWriteFile((src / "StartUp.s").string(),
                                         "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,f,done\r\n"
                                         "\\scp,snd[0]\r\n\\l,\"music.ogg\"\r\n\\p,0\r\n" +
                                             after + "\\wait,100000\r\n"));
        const auto root = work / "game";
        std::filesystem::remove_all(root);
        EXPECT_TRUE(PackGame(src, root, true));
        return RunPacked(root, work, {.frames = frames, .step = 50});
    };
    const RunResult polled =
        run("@@poll\r\n\\scp,snd[0]\r\n\\?p\r\n\\if,ResultInt[0]==0 \\jmp,@@end \\fi\r\n\\cal,f=f+1\r\n"
            "\\wait,50\r\n\\jmp,@@poll\r\n@@end\r\n\\cal,done=1\r\n",
            200);
    ASSERT_EQ(polled.status, 0) << polled.err;
    ASSERT_EQ(DumpValue(polled.dump, "done"), "1");
    const int stopped = std::stoi(DumpValue(polled.dump, "f"));
    EXPECT_GT(stopped, 40) << "the music plays for seconds";
    // The wait ends within two frames of the play state; the heard state
    // comes a good 300 ms (six frames) later.
    const RunResult waited = run("\\wav,0\r\n\\cal,done=1\r\n", stopped + 3);
    ASSERT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(DumpValue(waited.dump, "done"), "1");
    std::filesystem::remove_all(work);
}

}  // namespace
