// Motion movies in a running game (tests/games/motionmovie): a movie made
// by zelanim movie plays in an image object frame after frame and holds its
// last frame; the same movie inside an animation plays as an animated wipe
// over the whole screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "base/AtomicFile.h"
#include "base/MemStream.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

constexpr int kFrames = 8;

// Frame i of the movie: a flat colour whose red channel tells the frame.
uint32_t FrameColour(int i) { return 0xFF000000u | uint32_t(20 + 30 * i) << 16 | uint32_t(200 - 20 * i) << 8 | 90; }

// The movie frame a screen pixel shows, or -1 when it is none of them.
int FrameShown(uint32_t rgb) {
    for (int i = 0; i < kFrames; ++i)
        if (Near(rgb, FrameColour(i) & 0xFFFFFF, 6)) return i;
    return -1;
}

// Stages the game with its frames written as BMP files, the movie built by
// zelanim movie and the wipe animation by zelanim build, and packs it; with
// cutFilm, anim\film.m is cut short after the wipe is built.
bool Stage(const fs::path& work, bool cutFilm = false) {
    const fs::path staged = work / "src", frames = work / "frames";
    fs::remove_all(staged);
    fs::copy(GameSource("motionmovie"), staged, fs::copy_options::recursive);
    fs::create_directories(frames);
    for (int i = 0; i < kFrames; ++i) {
        zel::TARGB8888 pic;
        pic.NewImage(64, 48, FrameColour(i));
        zel::TMemoryStream bmp;
        if (!zel::SaveBmp(pic, bmp) ||
            !zel::AtomicWriteFile((frames / ("f" + std::to_string(i) + ".bmp")).string(), bmp.ToString()))
            return false;
    }
    const std::string zelanim = ZELANIM_BIN;
    if (Shell(zelanim + " movie '" + frames.string() + "' '" + (staged / "anim" / "film.m").string() +
              "' --duration 800 >/dev/null") != 0)
        return false;
    if (Shell(zelanim + " build '" + (staged / "anim" / "wipe.txt").string() + "' '" +
              (staged / "anim" / "wipe.b").string() + "' >/dev/null") != 0)
        return false;
    fs::remove(staged / "anim" / "wipe.txt");
    if (cutFilm) fs::resize_file(staged / "anim" / "film.m", fs::file_size(staged / "anim" / "film.m") / 2);
    return PackGame(staged, work / "game");
}

TEST(MotionMovieGame, AMoviePlaysInAnImageObjectAndAsAnAnimatedWipe) {
    const fs::path work = WorkFolder("motionmovie");
    ASSERT_TRUE(Stage(work));
    RunOptions o;
    o.frames = 36;
    o.shots = {{3, "a.png"}, {6, "b.png"}, {14, "c.png"}, {19, "d.png"}, {22, "e.png"}, {34, "f.png"}};
    const RunResult r = RunPacked(work / "game", work, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "step"), "2");
    std::vector<Picture> p;
    for (const std::string& png : r.pngs) {
        p.push_back(Decoded(png));
        ASSERT_EQ(p.back().width, 320);
    }
    // The image object at (40, 40): two different frames while it plays,
    // the later one further on, then the last frame held.
    const int first = FrameShown(p[0].At(70, 60)), second = FrameShown(p[1].At(70, 60));
    EXPECT_GE(first, 0) << std::hex << p[0].At(70, 60);
    EXPECT_GT(second, first) << std::hex << p[1].At(70, 60);
    EXPECT_EQ(FrameShown(p[2].At(70, 60)), kFrames - 1);
    EXPECT_EQ(p[2].At(200, 200), 0u);  // nothing beside it
    // The wipe: the movie over the whole screen, on to later frames.
    const int w1 = FrameShown(p[3].At(200, 200)), w2 = FrameShown(p[4].At(200, 200));
    EXPECT_GE(w1, 0) << std::hex << p[3].At(200, 200);
    EXPECT_GT(w2, w1) << std::hex << p[4].At(200, 200);
    // Ended: the scene again, the image object still on its last frame.
    EXPECT_EQ(p[5].At(200, 200), 0u);
    EXPECT_EQ(FrameShown(p[5].At(70, 60)), kFrames - 1);
}

// A movie file that is cut short does not load: the image command reports
// it where the script loads it, and the run ends on the error screen without
// a crash.
TEST(MotionMovieGame, AMovieCutShortIsReportedWhereTheScriptLoadsIt) {
    const fs::path work = WorkFolder("motionmoviecut");
    ASSERT_TRUE(Stage(work, true));
    RunOptions o;
    o.frames = 12;
    o.shots = {{6, "b.png"}};
    const RunResult r = RunPacked(work / "game", work, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("anim\\film.m"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(12"), std::string::npos) << r.err;  // the line of the \l
    EXPECT_EQ(DumpValue(r.dump, "step"), "0");
    ASSERT_EQ(r.pngs.size(), 1u);
    EXPECT_EQ(FrameShown(Decoded(r.pngs[0]).At(70, 60)), -1);  // no movie frame
}

}  // namespace
