// The engine's sound as a player hears it, recorded with --audio-out:
// tests/games/animsound (an animation's key plays and stops a sound on its
// image object's effect channel), tests/games/voices (two speakers' voices
// under the player's per-actor mute and volume, and a face whose lip-sync
// loop follows the voice), tests/games/soundmix (the player's music volume
// and mute from config.txt, a swap of two playing stream channels, an
// effect file that does not decode).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

// Packs tests/games/FOLDER into WORK/game with its anim/*.txt descriptions
// built into .b files by zelanim, and config.txt holding the given lines;
// true when both tools succeeded.
bool PackWithAnimations(const std::string& folder, const fs::path& work, const std::vector<std::string>& config = {}) {
    const fs::path staged = work / "src", root = work / "game";
    fs::remove_all(staged);
    fs::remove_all(root);
    fs::copy(fs::path(ZEL_SOURCE_DIR) / "tests" / "games" / folder, staged, fs::copy_options::recursive);
    if (fs::exists(staged / "anim"))
        for (const auto& e : fs::directory_iterator(staged / "anim")) {
            if (e.path().extension() != ".txt") continue;
            fs::path out = e.path();
            out.replace_extension(".b");
            if (Shell(std::string(ZELANIM_BIN) + " build '" + e.path().string() + "' '" + out.string() +
                      "' >/dev/null") != 0)
                return false;
            fs::remove(e.path());
        }
    if (!PackGame(staged, root)) return false;
    if (!config.empty()) {
        fs::create_directories(root / "GameData" / "System");
        std::ofstream cfg(root / "GameData" / "System" / "config.txt");
        for (const std::string& line : config) cfg << line << "\r\n";
    }
    return true;
}

RunResult RunWith(const std::string& folder, const fs::path& work, int frames,
                  const std::vector<std::string>& config = {}) {
    if (!PackWithAnimations(folder, work, config)) {
        RunResult r;
        r.err = "could not build or pack tests/games/" + folder;
        return r;
    }
    RunOptions o;
    o.frames = frames;
    o.audio = true;
    return RunPacked(work / "game", work, o);
}

// A key of the animation starts a looping tone at 500 ms on effect channel
// 3 (the object's "dc"), another stops it at 1500 ms.
TEST(SoundWiring, AnAnimationPlaysAndStopsItsSoundOnItsObjectsEffectChannel) {
    const fs::path work = WorkFolder("animsound");
    const RunResult r = RunWith("animsound", work, 30);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "channel"), "3");
    // Channel 3 holds the sound under the animation's name and the sound's,
    // looping, while the animation plays it.
    EXPECT_EQ(DumpValue(r.dump, "held"), "anim\\\\chimebell");
    EXPECT_EQ(DumpValue(r.dump, "state"), "3");
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    ASSERT_GE(left.size(), size_t(2.9 * 44100));
    EXPECT_LT(Rms(left, 0.0, 0.45), 30) << "the sound before its key";
    EXPECT_GT(Rms(left, 0.7, 1.4), 8000) << "the key's sound is not in the recording";
    EXPECT_LT(Rms(left, 1.7, 2.9), 30) << "the stop key did not stop it";
    // ForceDirectSoundMode in config.txt: effect channels hold no sound
    // (an animation's keeps its name).
    const RunResult forced = RunWith("animsound", work, 30, {"ForceDirectSoundMode=1"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(DumpValue(forced.dump, "state"), "0");
    EXPECT_LT(Rms(WavLeftChannel(forced.wav), 0.0, 2.9), 30);
    fs::remove_all(work);
}

// Aoi is actor 0 and Ren actor 1 (system\voice\voicedata.dat). Each speaks
// the same tone; Aoi is heard from about 1.1 s, Ren from about 3.7 s, for a
// second each. A face follows the voice of its stream channel.
TEST(SoundWiring, VoicesFollowThePlayersActorSettingsAndMoveAMouth) {
    const fs::path work = WorkFolder("voices");
    const RunResult plain = RunWith("voices", work, 90);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<int16_t> a = WavLeftChannel(plain.wav);
    const double aoi = Rms(a, 1.25, 2.0), ren = Rms(a, 3.85, 4.6);
    EXPECT_GT(aoi, 8000);
    EXPECT_GT(ren, 8000);
    // The mouth loops while the voice is loud and rests once it has ended.
    EXPECT_GE(std::stoi(DumpValue(plain.dump, "moved")), 5) << plain.dump;
    EXPECT_EQ(DumpValue(plain.dump, "rested"), "5");
    // Ren's third voice starts 0.6 s into the file ("sk"): 0.4 s of it.
    int loud = 0;
    for (double t = 5.0; t < 7.0; t += 0.05) loud += Rms(a, t, t + 0.05) > 5000 ? 1 : 0;
    EXPECT_GE(loud, 6) << "the voice from its start position";
    EXPECT_LE(loud, 10) << "the voice from its start position";
    // Skip mode starts no voice.
    EXPECT_EQ(DumpValue(plain.dump, "skipping"), "1");
    EXPECT_LT(Rms(a, 7.0, 9.0), 30) << "a voice started in skip mode";

    const RunResult set = RunWith("voices", work, 90, {"ActorMute[0]=1", "ActorVolume[1]=128"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::vector<int16_t> b = WavLeftChannel(set.wav);
    EXPECT_LT(Rms(b, 0.0, 3.5), 30) << "a muted actor's voice was heard";
    EXPECT_NEAR(Rms(b, 3.85, 4.6) / ren, 128.0 / 255.0, 0.02) << "actor volume 128";
    // A muted voice does not move the mouth.
    EXPECT_EQ(DumpValue(set.dump, "moved"), "0");
    EXPECT_EQ(DumpValue(set.dump, "rested"), "5");
    fs::remove_all(work);
}

// The music plays on stream channel 0 in the music group for its first
// 1.5 s (heard from about 0.7 s): BGMVolume 128 halves it (the group level
// 128 gives the track the gain 256 x (255 x 128 / 256) / 256 = 127 where
// 255 gives 254), BGMMute silences it.
TEST(SoundWiring, ThePlayersMusicVolumeAndMuteFromConfigTxt) {
    const fs::path work = WorkFolder("bgmvolume");
    const RunResult full = RunWith("soundmix", work, 25);
    const double loud = Rms(WavLeftChannel(full.wav), 0.8, 2.0);
    EXPECT_GT(loud, 8000) << full.err;
    const RunResult half = RunWith("soundmix", work, 25, {"BGMVolume=128"});
    EXPECT_NEAR(Rms(WavLeftChannel(half.wav), 0.8, 2.0) / loud, 127.0 / 254.0, 0.005) << half.err;
    const RunResult muted = RunWith("soundmix", work, 25, {"BGMVolume=255", "BGMMute=1"});
    EXPECT_LT(Rms(WavLeftChannel(muted.wav), 0.0, 2.4), 30) << muted.err;
    fs::remove_all(work);
}

// Channel 1 loops a loud tone and channel 3 a quiet one; after the swap,
// silencing channel 3 silences the loud tone (now there), and the quiet one
// plays on. Then an effect file that is not Ogg Vorbis is the game's error.
TEST(SoundWiring, ASwapExchangesTwoPlayingChannels) {
    const fs::path work = WorkFolder("soundswap");
    const RunResult r = RunWith("soundmix", work, 45);
    EXPECT_EQ(DumpValue(r.dump, "one"), "quiet.ogg");
    EXPECT_EQ(DumpValue(r.dump, "three"), "tone.ogg");
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    const double both = Rms(left, 2.4, 3.1), after = Rms(left, 3.5, 4.3);
    EXPECT_GT(both, 12000);
    EXPECT_NEAR(after / both, 0.125 / 0.625, 0.03) << "the quiet tone alone: " << after << " of " << both;
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.ogg (ファイルの読み込みに失敗)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[ERROR]", r.err.find("[ERROR]") + 1), std::string::npos) << "one error only: " << r.err;
    fs::remove_all(work);
}

}  // namespace
