// Video files in a headless game: a game made here, with a two-second video
// (64 x 48, 10 frames a second, each frame a plain colour that names it, a
// 440 Hz tone) as a loose file in GameData/movie/. The script loads it,
// places its window, plays it and polls "?p" until it ends; the recorded
// sound holds the tone while it plays, the screenshots show its pictures in
// the window over the game, and the window goes with "i". A second game asks
// for names that are not there and plays with the decoder switched off; a
// third saves while the video plays and loads the save after closing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "E2eSupport.h"
#include "media/VideoWriter.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

constexpr const char* kGameDat =
    "GameTitle=video\r\nConfigStartupSkip=TRUE\r\nFPSLimit=10\r\nScreenWidth=320\r\nScreenHeight=240\r\n";

// A packed game with SCRIPT as its StartUp.s and the test video as
// GameData/movie/opening.avi.
fs::path MakeGame(const fs::path& work, const std::string& script) {
    const fs::path root = work / "game";
    fs::remove_all(root);
    std::string err;
    EXPECT_TRUE(PackTexts(root, {{"system\\etc\\Game.dat", kGameDat}, {"StartUp.s", script}}, &err)) << err;
    fs::create_directories(root / "GameData" / "movie");
    zel::TVideoPlan plan;
    plan.frames = 20;
    plan.sound = true;
    EXPECT_TRUE(zel::WriteVideoFile((root / "GameData" / "movie" / "opening.avi").string(), plan, &err)) << err;
    return root;
}

int DumpInt(const std::string& dump, const std::string& name) {
    const std::string v = DumpValue(dump, name);
    return v.empty() ? -99999 : std::stoi(v);
}

// The engine does not load FFmpeg at start: its decoder is a module loaded
// on the first video (which the tests above play).
TEST(VideoGame, TheEngineStartsWithoutTheVideoLibraries) {
    std::FILE* p = ::popen((std::string("ldd '") + ZEL_BIN + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string libs;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) libs += buf;
    ::pclose(p);
    EXPECT_NE(libs.find("libSDL2"), std::string::npos) << libs;
    for (const char* lib : {"libavcodec", "libavformat", "libswscale", "libswresample"})
        EXPECT_EQ(libs.find(lib), std::string::npos) << lib;
    EXPECT_TRUE(fs::exists(fs::path(ZEL_BIN).parent_path() / "zelvideodec.so"));
}

TEST(VideoGame, PlaysToItsEndWithItsSoundAndPicturesInItsWindow) {
    const fs::path work = WorkFolder("video_play");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,show,mv\r\n"
        "\\gvar,int,len,srcw,srch,playing,polls,ended,endpos,vol,neg,px,py,sw,sh,closed\r\n"
        "\\gvar,str,name\r\n"
        "\\scp,mv\r\n"
        "\\l,\"opening.avi\"\r\n"
        "\\tt\r\n\\cal,len=ResultInt[0]\r\n"
        "\\?ss\r\n\\cal,srcw=ResultInt[0],srch=ResultInt[1]\r\n"
        "\\v,-3\r\n\\?v\r\n\\cal,neg=ResultInt[0]\r\n"
        "\\v,255\r\n\\?v\r\n\\cal,vol=ResultInt[0]\r\n"
        "\\pp,40,30\r\n\\ss,240,180\r\n"
        "\\?pp\r\n\\cal,px=ResultInt[0],py=ResultInt[1]\r\n"
        "\\?ss\r\n\\cal,sw=ResultInt[0],sh=ResultInt[1]\r\n"
        "\\?l\r\n\\cal,name=ResultStr[0]\r\n"
        "\\p\r\n"
        "\\?p\r\n\\cal,playing=ResultInt[0]\r\n"
        "@@loop\r\n"
        "\\wait,100\r\n"
        "\\scp,mv\r\n"
        "\\?p\r\n"
        "\\cal,polls=polls+1\r\n"
        "\\if,ResultInt[0]==1 \\jmp,@@loop \\fi\r\n"
        "\\?sk\r\n\\cal,endpos=ResultInt[0],ended=1\r\n"
        "\\wait,500\r\n"
        "\\scp,mv\r\n\\i\r\n\\cal,closed=1\r\n";
    const fs::path root = MakeGame(work, script);
    const RunResult r = RunPacked(
        root, work,
        {.frames = 45, .step = 100, .shots = {{6, "during.png"}, {12, "later.png"}, {44, "after.png"}}, .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& d = r.dump;
    EXPECT_NEAR(DumpInt(d, "len"), 2000, 100);
    EXPECT_EQ(DumpInt(d, "srcw"), 64);
    EXPECT_EQ(DumpInt(d, "srch"), 48);
    EXPECT_EQ(DumpInt(d, "neg"), 0) << "a negative volume is stored as 0";
    EXPECT_EQ(DumpInt(d, "vol"), 255);
    EXPECT_EQ(DumpInt(d, "px"), 40);
    EXPECT_EQ(DumpInt(d, "py"), 30);
    EXPECT_EQ(DumpInt(d, "sw"), 240);
    EXPECT_EQ(DumpInt(d, "sh"), 180);
    EXPECT_EQ(DumpValue(d, "name"), "opening.avi");
    EXPECT_EQ(DumpInt(d, "playing"), 1);
    // Two seconds of video polled every 100 ms: it ends, and in good time.
    EXPECT_EQ(DumpInt(d, "ended"), 1);
    EXPECT_GE(DumpInt(d, "polls"), 17);
    EXPECT_LE(DumpInt(d, "polls"), 24);
    EXPECT_EQ(DumpInt(d, "endpos"), DumpInt(d, "len"));
    EXPECT_EQ(DumpInt(d, "closed"), 1);

    // The video's tone is in the recording while it plays, and gone after.
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    ASSERT_GE(left.size(), size_t(4.4 * 44100));
    EXPECT_GT(Rms(left, 0.5, 1.8), 6000) << "a 12000 peak tone";
    EXPECT_LT(Rms(left, 3.5, 4.4), 10);

    // The pictures in the window, stretched to 240 x 180 at (40, 30), the
    // game's black around it: six frames of 100 ms later, six pictures on.
    // After "i" the window is gone.
    const Picture during = Decoded(r.pngs.at(0)), later = Decoded(r.pngs.at(1)), after = Decoded(r.pngs.at(2));
    ASSERT_EQ(during.width, 320);
    ASSERT_EQ(later.width, 320);
    ASSERT_EQ(after.width, 320);
    const int first = zel::FrameOfColour(during.At(41, 31));
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 8);
    EXPECT_EQ(zel::FrameOfColour(during.At(278, 208)), first);
    EXPECT_EQ(zel::FrameOfColour(later.At(160, 120)), first + 6);
    EXPECT_TRUE(Near(during.At(39, 100), 0x000000, 2));
    EXPECT_TRUE(Near(during.At(100, 211), 0x000000, 2));
    EXPECT_TRUE(Near(after.At(100, 100), 0x000000, 2));
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// Pause holds the position, a seek moves it, play goes on from there.
TEST(VideoGame, PauseHoldsThePositionAndASeekMovesIt) {
    const fs::path work = WorkFolder("video_seek");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,show,mv\r\n\\gvar,int,a,b,c,d,running\r\n"
        "\\scp,mv\r\n\\l,\"opening.avi\"\r\n\\p\r\n"
        "\\wait,300\r\n\\scp,mv\r\n\\s\r\n\\?sk\r\n\\cal,a=ResultInt[0]\r\n"
        "\\wait,300\r\n\\scp,mv\r\n\\?sk\r\n\\cal,b=ResultInt[0]\r\n"
        "\\sk,1500\r\n\\?sk\r\n\\cal,c=ResultInt[0]\r\n"
        "\\p\r\n\\wait,200\r\n\\scp,mv\r\n\\?sk\r\n\\cal,d=ResultInt[0]\r\n"
        "\\?p\r\n\\cal,running=ResultInt[0]\r\n";
    const fs::path root = MakeGame(work, script);
    const RunResult r = RunPacked(root, work, {.frames = 25, .step = 100, .shots = {{12, "seek.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    const int a = DumpInt(r.dump, "a");
    EXPECT_GE(a, 300);
    EXPECT_LE(a, 600);
    EXPECT_EQ(DumpInt(r.dump, "b"), a) << "a paused video stays where it is";
    EXPECT_EQ(DumpInt(r.dump, "c"), 1500);
    EXPECT_GE(DumpInt(r.dump, "d"), 1650);
    EXPECT_LE(DumpInt(r.dump, "d"), 1900);
    EXPECT_EQ(DumpInt(r.dump, "running"), 1);
    // Frame 12, playing again after the seek: a picture from past 1.5 s in
    // the window at its source size in the top left corner.
    const Picture shot = Decoded(r.pngs.at(0));
    ASSERT_EQ(shot.width, 320);
    const int frame = zel::FrameOfColour(shot.At(10, 10));
    EXPECT_GE(frame, 15);
    EXPECT_LE(frame, 19);
    EXPECT_TRUE(Near(shot.At(70, 10), 0x000000, 2));
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// A seek to or past the end answers "not playing" at once, in the same
// frame, as the end itself does.
TEST(VideoGame, ASeekToTheEndEndsThePlayAtOnce) {
    const fs::path work = WorkFolder("video_seek_end");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,show,mv\r\n\\gvar,int,before,after,pos\r\n"
        "\\scp,mv\r\n\\l,\"opening.avi\"\r\n\\p\r\n"
        "\\wait,300\r\n\\scp,mv\r\n\\?p\r\n\\cal,before=ResultInt[0]\r\n"
        "\\sk,9000\r\n\\?p\r\n\\cal,after=ResultInt[0]\r\n\\?sk\r\n\\cal,pos=ResultInt[0]\r\n";
    const fs::path root = MakeGame(work, script);
    const RunResult r = RunPacked(root, work, {.frames = 8, .step = 100});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpInt(r.dump, "before"), 1);
    EXPECT_EQ(DumpInt(r.dump, "after"), 0);
    EXPECT_EQ(DumpInt(r.dump, "pos"), 2000);
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// A script error while a video plays: the error screen is not hidden under
// the video's window, and the video's sound stops with it.
TEST(VideoGame, AnErrorStopsTheVideoForTheErrorScreen) {
    const fs::path work = WorkFolder("video_error");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,show,mv\r\n\\scp,mv\r\n\\l,\"opening.avi\"\r\n\\ss,320,240\r\n\\p\r\n"
        "\\wait,500\r\n\\nosuchword\r\n";
    const fs::path root = MakeGame(work, script);
    const RunResult r = RunPacked(
        root, work, {.frames = 20, .step = 100, .shots = {{5, "playing.png"}, {19, "error.png"}}, .audio = true});
    EXPECT_EQ(r.status, 1);
    const Picture playing = Decoded(r.pngs.at(0)), error = Decoded(r.pngs.at(1));
    ASSERT_EQ(playing.width, 320);
    ASSERT_EQ(error.width, 320);
    // Playing, the video fills the screen; on the error screen no picture of it is left.
    const int shown = zel::FrameOfColour(playing.At(300, 220));
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 5);
    int videoPixels = 0;
    for (int y = 0; y < 240; y += 4)
        for (int x = 0; x < 320; x += 4) {
            const uint32_t c = error.At(x, y);
            const int f = zel::FrameOfColour(c);
            videoPixels += f >= 0 && f < 20 && Near(c, zel::FrameColour(f) & 0xFFFFFF, 6);
        }
    EXPECT_LT(videoPixels, 10);
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    EXPECT_LT(Rms(left, 1.6, 1.95), 10) << "the video's sound stopped";
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// Each failed load is the run's error, which ends the script's frames; so
// one name a run. Names are matched without regard to case.
TEST(VideoGame, NamesThatAreNotThereFailAndTheSwitchTurnsVideosOff) {
    const fs::path work = WorkFolder("video_fail");
    const std::string prefix = "\\l:ムービーファイルのロードに失敗：";
    const struct {
        const char* name;
        bool off;
    } cases[] = {{"missing.avi", false}, {"../movie/opening.avi", false}, {"opening.avi", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string("@@reset\r\n\\go,@@top\r\n@@top\r\n") +
                                   "\\gvar,show,mv\r\n\\gvar,cfg,c\r\n\\gvar,int,cased\r\n"
                                   "\\scp,mv\r\n"
                                   "\\l,\"OPENING.AVI\"\r\n\\tt\r\n\\cal,cased=ResultInt[0]\r\n" +
                                   (c.off ? "\\scp,c\r\n\\md,0\r\n\\scp,mv\r\n" : "") + "\\l,\"" + c.name + "\"\r\n";
        const fs::path root = MakeGame(work, script);
        const RunResult r = RunPacked(root, work, {.frames = 10, .step = 100});
        EXPECT_EQ(r.status, 1) << "the failed load is an error";
        EXPECT_NEAR(DumpInt(r.dump, "cased"), 2000, 100);
        EXPECT_NE(r.err.find(prefix + c.name), std::string::npos) << r.err;
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

TEST(VideoGame, ASaveKeepsThePlayingVideo) {
    const fs::path work = WorkFolder("video_save");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\svar,int,loaded\r\n"
        "\\gvar,show,mv\r\n\\gvar,int,lplaying,lpos,lx,lw,closedState\r\n\\gvar,str,lname\r\n"
        "\\scp,mv\r\n\\l,\"opening.avi\"\r\n\\pp,40,30\r\n\\ss,240,180\r\n\\p\r\n"
        "\\wait,500\r\n"
        "\\scp,dat\r\n\\s,\"movie.svd\"\r\n"
        "\\if,loaded==1\r\n"
        "  \\scp,mv\r\n"
        "  \\?l\r\n  \\cal,lname=ResultStr[0]\r\n"
        "  \\?p\r\n  \\cal,lplaying=ResultInt[0]\r\n"
        "  \\?sk\r\n  \\cal,lpos=ResultInt[0]\r\n"
        "  \\?pp\r\n  \\cal,lx=ResultInt[0]\r\n"
        "  \\?ss\r\n  \\cal,lw=ResultInt[0]\r\n"
        "  \\wait,99999999\r\n"
        "\\fi\r\n"
        "\\scp,mv\r\n\\i\r\n\\?p\r\n\\cal,closedState=ResultInt[0]\r\n"
        "\\cal,loaded=1\r\n"
        "\\scp,dat\r\n\\l,\"movie.svd\"\r\n"
        "\\wait,99999999\r\n";
    const fs::path root = MakeGame(work, script);
    const RunResult r =
        RunPacked(root, work, {.frames = 20, .step = 100, .shots = {{16, "loaded.png"}, {19, "later.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "lname"), "opening.avi");
    EXPECT_EQ(DumpInt(r.dump, "lplaying"), 1);
    // Saved after the half-second wait that followed the play's two held frames.
    EXPECT_GE(DumpInt(r.dump, "lpos"), 500);
    EXPECT_LE(DumpInt(r.dump, "lpos"), 1100);
    EXPECT_EQ(DumpInt(r.dump, "lx"), 40);
    EXPECT_EQ(DumpInt(r.dump, "lw"), 240);
    // The loaded video shows in its window again, and plays on.
    const Picture shot = Decoded(r.pngs.at(0)), later = Decoded(r.pngs.at(1));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(later.width, 320);
    const int frame = zel::FrameOfColour(shot.At(100, 100));
    EXPECT_GE(frame, 5);
    EXPECT_LE(frame, 16);
    EXPECT_EQ(zel::FrameOfColour(later.At(100, 100)), frame + 3);
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

}  // namespace
