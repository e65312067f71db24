// The video player on videos made here with FFmpeg's encoders (64 x 48,
// 10 frames a second, each frame a plain colour that names it): opening and
// the names it refuses, the length, the volume curve, playing to the end
// with and without sound, seeking, the picture over the display, the sound
// in the mixer and the saved record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ByteFields.h"
#include "base/Errors.h"
#include "base/MemStream.h"
#include "media/VideoPlayer.h"
#include "media/VideoStream.h"
#include "media/VideoWriter.h"
#include "platform/Clock.h"
#include "platform/HeadlessDisplay.h"
#include "sound/Mixer.h"

namespace fs = std::filesystem;
using namespace zel;

namespace {

class VideoPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("zel_video_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "GameData" / "movie" / "sub");
        std::string why;
        TVideoPlan silent;
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "clip.avi").string(), silent, &why)) << why;
        TVideoPlan tone;
        tone.sound = true;
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "tone.avi").string(), tone, &why)) << why;
        TVideoPlan mono = tone;
        mono.container = "matroska";
        mono.codec = "mjpeg";
        mono.sampleRate = 22050;
        mono.channels = 1;
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "sub" / "mono.mkv").string(), mono, &why)) << why;
        // Sound at 100 and at 1,000,000 samples a second, slower and faster
        // than any real recording (two pictures: the fast one is large).
        TVideoPlan slow = tone;
        slow.sampleRate = 100;
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "slowsound.avi").string(), slow, &why)) << why;
        TVideoPlan fast = tone;
        fast.sampleRate = 1000000;
        fast.frames = 2;
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "fastsound.avi").string(), fast, &why)) << why;
        // The last of five pictures stamped three hours after the others.
        TVideoPlan jump;
        jump.container = "matroska";
        jump.codec = "mjpeg";
        jump.frames = 5;
        jump.stamp = [](int32_t n) { return n < 4 ? int64_t{n} : int64_t{10 * 3600 * 3}; };
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "movie" / "jump.mkv").string(), jump, &why)) << why;
        // A video outside the movie folder, which no name may reach.
        ASSERT_TRUE(WriteVideoFile((root_ / "GameData" / "secret.avi").string(), silent, &why)) << why;
        std::ofstream((root_ / "GameData" / "movie" / "junk.avi").string()) << "RIFF this is no video at all";
        // A concatenation list naming a playable video: no other file is opened.
        std::ofstream((root_ / "GameData" / "movie" / "list.avi").string())
            << "ffconcat version 1.0\nfile 'clip.avi'\n";
        // The same video with its codec tag changed to one no decoder knows.
        std::ifstream in((root_ / "GameData" / "movie" / "clip.avi").string(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string tag : {"FMP4", "fmp4", "DIVX", "divx", "XVID", "xvid", "MP4V", "mp4v"})
            for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 4))
                bytes.replace(at, 4, "QQZZ");
        std::ofstream((root_ / "GameData" / "movie" / "nocodec.avi").string(), std::ios::binary) << bytes;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        display_.SetScreenSize(160, 120);
        ASSERT_TRUE(display_.Initialize(false));
        mixer_.SetSynchronousRefill(true);
    }

    TVideoPlayerHost Host(bool sound = true) {
        TVideoPlayerHost h;
        h.display = &display_;
        h.mixer = sound ? &mixer_ : nullptr;
        h.clock = &clock_;
        h.gameRoot = root_.string();
        h.enabled = [this] { return enabled_; };
        h.synchronous = true;
        return h;
    }

    // One frame of the loop: the clock moves, the player updates, the mixer
    // plays the frame's sound (kept in heard_).
    void Frame(TZelDirectShowPlayer& p, int ms = 50) {
        clock_.Advance(static_cast<uint64_t>(ms));
        p.Update();
        std::vector<int16_t> pcm(size_t(ms) * 441 / 10 * 2);
        mixer_.Render(pcm.data(), pcm.size() / 2);
        heard_.insert(heard_.end(), pcm.begin(), pcm.end());
        display_.Present(false);
    }

    double Rms(size_t fromFrame, size_t toFrame) const {
        double sum = 0;
        size_t n = 0;
        for (size_t i = fromFrame * 2; i < toFrame * 2 && i < heard_.size(); ++i, ++n)
            sum += double(heard_[i]) * heard_[i];
        return n ? std::sqrt(sum / double(n)) : 0;
    }

    uint32_t Shown(int x, int y) const { return display_.ShownPicture()[size_t(y) * 160 + size_t(x)]; }

    static inline fs::path root_;
    THeadlessDisplay display_;
    TSoundMixer mixer_{4};
    TFixedStepClock clock_;
    bool enabled_ = true;
    std::vector<int16_t> heard_;
};

TEST_F(VideoPlayerTest, OpensOnlyPlayableVideosInsideTheMovieFolder) {
    TZelDirectShowPlayer p(Host());
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"clip.avi", true},        {"CLIP.AVI", true},
        {"sub\\mono.mkv", true},   {"Sub/MONO.mkv", true},
        {"missing.avi", false},    {"", false},
        {"..\\secret.avi", false}, {"sub\\..\\..\\secret.avi", false},
        {"/etc/passwd", false},    {"\\clip.avi", false},
        {"C:clip.avi", false},     {"sub", false},
        {"junk.avi", false},       {"nocodec.avi", false},
        {"list.avi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.Open(c.name), c.opens) << p.LastError();
        EXPECT_EQ(p.FileName(), c.opens ? std::string(c.name) : std::string());
        EXPECT_EQ(p.Width(), c.opens ? 64 : 200);
        EXPECT_EQ(p.Height(), c.opens ? 48 : 200);
        EXPECT_EQ(p.State(), 0);
    }
    EXPECT_NE(TZelDirectShowPlayer(Host()).Open("nocodec.avi"), true);
}

TEST_F(VideoPlayerTest, SwitchedOffItDoesNothingAndAnswersZero) {
    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("clip.avi"));
    p.Play();
    Frame(p);
    enabled_ = false;
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(p.Length(), 0);
    EXPECT_EQ(p.Volume(), 0);
    EXPECT_EQ(p.Width(), 0);
    EXPECT_FALSE(p.Open("clip.avi"));
    EXPECT_EQ(p.FileName(), "");
}

TEST_F(VideoPlayerTest, VolumeFollowsTheDecibelCurve) {
    const struct {
        int32_t volume, millibels;
    } cases[] = {{0, -10000}, {-5, -10000}, {1, -2407}, {128, -299}, {255, 0}, {300, 0}};
    for (const auto& c : cases) EXPECT_EQ(VideoVolumeMillibels(c.volume), c.millibels) << c.volume;
}

TEST_F(VideoPlayerTest, LengthIsTheVideosDuration) {
    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("clip.avi"));
    EXPECT_NEAR(p.Length(), 1000, 100);
    EXPECT_EQ(p.Position(), 0);
}

TEST_F(VideoPlayerTest, PlaysToTheEndInBoundedTime) {
    for (const char* name : {"clip.avi", "tone.avi", "sub\\mono.mkv"}) {
        for (bool sound : {true, false}) {
            SCOPED_TRACE(std::string(name) + (sound ? " with the mixer" : " without"));
            TZelDirectShowPlayer p(Host(sound));
            ASSERT_TRUE(p.Open(name));
            p.Play();
            EXPECT_EQ(p.State(), 2);
            int frames = 0;
            while (p.State() == 2 && frames < 100) {
                Frame(p);
                ++frames;
            }
            // One second of video in 50 ms frames: about 20 frames, never a hang.
            EXPECT_EQ(p.State(), 0);
            EXPECT_GE(frames, 18);
            EXPECT_LE(frames, 26);
            EXPECT_EQ(p.Position(), p.Length());
            // The last picture stays until the window is closed.
            EXPECT_EQ(FrameOfColour(Shown(10, 10)), 9);
        }
    }
}

// Pulled by the frame clock, the sound of a video waits for what is due, but
// not at its end: the last pull, longer than what is left, takes the rest at
// once (it waited half a second for sound that would never come).
TEST_F(VideoPlayerTest, TheLastSoundPullOfAVideoDoesNotWait) {
    std::string why;
    auto stream = TVideoStream::Open((root_ / "GameData" / "movie" / "tone.avi").string(), true, &why);
    ASSERT_TRUE(stream) << why;
    stream->Seek(0);
    stream->SetRunning(true);
    // Pulls of 4321 frames do not divide one second of sound.
    std::vector<int32_t> acc(2 * 4321);
    int pulls = 0;
    for (; pulls < 40 && !stream->SoundDone(); ++pulls) {
        const auto start = std::chrono::steady_clock::now();
        stream->MixInto(acc.data(), 4321, true);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(ms, 400) << "pull " << pulls;
    }
    EXPECT_TRUE(stream->SoundDone());
    EXPECT_GE(pulls, 10);
}

// A picture stamped far beyond the others follows on from them instead of
// keeping a script that polls "?p" waiting for hours.
TEST_F(VideoPlayerTest, AFarStampedPictureDoesNotHoldTheEndBack) {
    TZelDirectShowPlayer p(Host(false));
    ASSERT_TRUE(p.Open("jump.mkv"));
    p.Play();
    int frames = 0;
    while (p.State() == 2 && frames < 200) {
        Frame(p);
        ++frames;
    }
    EXPECT_EQ(p.State(), 0);
    EXPECT_LE(frames, 20);
    EXPECT_EQ(FrameOfColour(Shown(5, 5)), 4);
}

TEST_F(VideoPlayerTest, ThePictureIsDrawnOverTheScreenInItsWindow) {
    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("clip.avi"));
    p.Play();
    Frame(p, 0);
    EXPECT_EQ(FrameOfColour(Shown(0, 0)), 0);
    EXPECT_EQ(FrameOfColour(Shown(63, 47)), 0);
    EXPECT_EQ(Shown(64, 10), 0xFF000000u) << "outside the window the game shows";
    for (int i = 0; i < 5; ++i) Frame(p);  // 250 ms: frame 2
    EXPECT_EQ(FrameOfColour(Shown(5, 5)), 2);
    // Moved and stretched: the graph pauses, the picture follows the window.
    p.SetPosition(32, 24);
    p.SetSize(128, 96);
    EXPECT_EQ(p.State(), 1);
    Frame(p);
    EXPECT_EQ(Shown(31, 30), 0xFF000000u);
    EXPECT_EQ(FrameOfColour(Shown(32, 24)), 2);
    EXPECT_EQ(FrameOfColour(Shown(159, 119)), 2);
    EXPECT_EQ(display_.BackBuffer()[size_t(50) * 160 + 50], 0xFF000000u) << "the back buffer is never written";
    // A window far larger than any screen: pictures of a sane size, stretched.
    p.SetPosition(-50000, -20000);
    p.SetSize(100000, 40000);
    p.Play();
    for (int i = 0; i < 3; ++i) Frame(p);
    EXPECT_EQ(FrameOfColour(Shown(0, 0)), 4);
    EXPECT_EQ(FrameOfColour(Shown(159, 119)), 4);
    p.Stop();
    Frame(p);
    EXPECT_EQ(Shown(50, 50), 0xFF000000u);
    EXPECT_FALSE(display_.HasOverlay());
}

TEST_F(VideoPlayerTest, SeekLandsWithinAFrame) {
    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("tone.avi"));
    p.Play();
    Frame(p);
    p.Seek(650);
    EXPECT_EQ(p.Position(), 650);
    Frame(p, 0);
    EXPECT_EQ(FrameOfColour(Shown(1, 1)), 6);
    p.Pause();
    Frame(p);
    EXPECT_EQ(p.Position(), 650);
    p.Seek(-40);
    EXPECT_EQ(p.Position(), 0);
    p.Seek(99999);
    EXPECT_EQ(p.Position(), p.Length());
    p.Seek(420);
    p.Play();
    Frame(p, 0);
    EXPECT_EQ(FrameOfColour(Shown(1, 1)), 4);
    Frame(p, 100);
    EXPECT_NEAR(p.Position(), 520, 30);
}

TEST_F(VideoPlayerTest, TheSoundPlaysInTheMixerAtTheVolume) {
    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("tone.avi"));
    p.Play();
    for (int i = 0; i < 8; ++i) Frame(p);  // 400 ms
    const size_t half = heard_.size() / 2;
    EXPECT_GT(Rms(0, half), 6000) << "a 12000 peak sine";
    p.SetVolume(0);
    for (int i = 0; i < 4; ++i) Frame(p);
    EXPECT_LT(Rms(half + 2205, heard_.size() / 2), 1);
    p.SetVolume(128);
    p.Pause();
    const size_t paused = heard_.size() / 2;
    for (int i = 0; i < 4; ++i) Frame(p);
    EXPECT_LT(Rms(paused, heard_.size() / 2), 1) << "a paused video is silent";
    p.Play();
    const size_t resumed = heard_.size() / 2;
    for (int i = 0; i < 4; ++i) Frame(p);
    const double level = Rms(resumed, heard_.size() / 2);
    EXPECT_GT(level, 6000 * 0.6);  // -2.99 dB of a 8485 RMS sine is about 6000
    EXPECT_LT(level, 8485 * 0.85);
}

TEST_F(VideoPlayerTest, ResampledMonoSoundLastsAsLongAsTheVideo) {
    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("sub\\mono.mkv"));
    p.Play();
    for (int i = 0; i < 40 && p.State() == 2; ++i) Frame(p);
    ASSERT_EQ(p.State(), 0);
    size_t last = 0;
    for (size_t i = 0; i < heard_.size(); ++i)
        if (std::abs(heard_[i]) > 100) last = i / 2;
    EXPECT_NEAR(double(last), 44100.0, 44100 * 0.05);
    EXPECT_GT(Rms(4410, 40000), 6000);
}

// A sound track far below or above any real sample rate would be resampled
// into seconds of sound per frame, or through a filter of gigabytes: it is
// left out, and the pictures play to the end silent, as with a track no
// decoder knows.
TEST_F(VideoPlayerTest, ATrackSlowerOrFasterThanAnyRecordingIsLeftOut) {
    std::string why;
    for (const char* name : {"slowsound.avi", "fastsound.avi"}) {
        auto stream = TVideoStream::Open((root_ / "GameData" / "movie" / name).string(), true, &why);
        ASSERT_TRUE(stream) << name << ": " << why;
        EXPECT_FALSE(stream->Info().hasAudio) << name;
    }
    auto tone = TVideoStream::Open((root_ / "GameData" / "movie" / "tone.avi").string(), true, &why);
    ASSERT_TRUE(tone) << why;
    EXPECT_TRUE(tone->Info().hasAudio);

    TZelDirectShowPlayer p(Host());
    ASSERT_TRUE(p.Open("slowsound.avi"));
    p.Play();
    for (int i = 0; i < 40 && p.State() == 2; ++i) Frame(p);
    EXPECT_EQ(p.State(), 0);
    EXPECT_LT(Rms(0, heard_.size() / 2), 1.0);
}

TEST_F(VideoPlayerTest, TheSavedRecordHoldsTheWindowFileStateVolumeAndPosition) {
    TZelDirectShowPlayer p(Host());
    TMemoryStream empty;
    p.SaveState(empty);
    ASSERT_EQ(empty.Size(), TZelDirectShowPlayer::kRecordSize);
    const auto* e = empty.Data();
    EXPECT_EQ(GetI32(e + 8), 200);
    EXPECT_EQ(GetI32(e + 12), 200);
    EXPECT_EQ(e[16], 0);
    EXPECT_EQ(GetI32(e + 148), 255);

    ASSERT_TRUE(p.Open("tone.avi"));
    p.SetPosition(7, 9);
    p.SetVolume(100);
    p.Play();
    for (int i = 0; i < 6; ++i) Frame(p);
    TMemoryStream s;
    p.SaveState(s);
    ASSERT_EQ(s.Size(), TZelDirectShowPlayer::kRecordSize);
    const auto* r = s.Data();
    EXPECT_EQ(GetI32(r + 0), 7);
    EXPECT_EQ(GetI32(r + 4), 9);
    EXPECT_EQ(GetI32(r + 8), 64);
    EXPECT_EQ(GetI32(r + 12), 48);
    EXPECT_EQ(GetShortText(r + 16, 127), "tone.avi");
    EXPECT_EQ(GetI32(r + 144), 2);
    EXPECT_EQ(GetI32(r + 148), 100);
    EXPECT_EQ(GetI32(r + 152), 300);

    TZelDirectShowPlayer q(Host());
    s.Rewind();
    q.LoadState(s);
    EXPECT_EQ(q.FileName(), "tone.avi");
    EXPECT_EQ(q.State(), 2);
    EXPECT_EQ(q.Position(), 300);
    EXPECT_EQ(q.X(), 7);
    EXPECT_EQ(q.Volume(), 100);
    p.Close();

    // A short record changes nothing; a name that leaves movie/ opens nothing.
    TMemoryStream shortRecord(std::string(100, '\0'));
    EXPECT_THROW(q.LoadState(shortRecord), EZelError);
    EXPECT_EQ(q.FileName(), "tone.avi");
    uint8_t bad[TZelDirectShowPlayer::kRecordSize] = {};
    PutShortText(bad + 16, 127, "..\\secret.avi");
    PutI32(bad + 144, 2);
    TMemoryStream badRecord(std::string(reinterpret_cast<char*>(bad), sizeof bad));
    q.LoadState(badRecord);
    EXPECT_EQ(q.State(), 0);
}

// The live arrangement: a sound card's thread pulls the mixer while the
// frame loop plays, pauses, seeks, changes the volume and closes the video
// (the ThreadSanitizer build checks that they share nothing unguarded).
TEST_F(VideoPlayerTest, TheCardsThreadAndTheFrameLoopShareNothingUnguarded) {
    TSoundMixer live(4);
    std::atomic<bool> stop{false};
    std::thread card([&] {
        std::vector<int16_t> out(512);
        while (!stop.load()) {
            live.Render(out.data(), 256);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    TVideoPlayerHost host = Host();
    host.mixer = &live;
    host.synchronous = false;
    TZelDirectShowPlayer p(host);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(p.Open(round == 1 ? "sub\\mono.mkv" : "tone.avi"));
        p.Play();
        for (int i = 0; i < 40; ++i) {
            clock_.Advance(10);
            p.Update();
            if (i % 7 == 3) p.Seek(i * 20);
            if (i % 11 == 5) p.Pause();
            if (i % 11 == 8) p.Play();
            if (i % 5 == 0) p.SetVolume(i * 6);
            if (i % 13 == 6) p.SetSize(32 + i, 24 + i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (round == 2) p.Close();
    }
    stop.store(true);
    card.join();
    EXPECT_EQ(p.State(), 0);
    EXPECT_EQ(p.FileName(), "");
}

}  // namespace
