// The demo's opening video: the V key on the title plays
// GameData/movie/opening.avi (made at build time by zelvideo) over the
// whole screen with its chord, and the title comes back when it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

// The strength of one frequency in seconds [from, to) of a channel (Goertzel).
double ToneLevel(const std::vector<int16_t>& s, double hz, double from, double to) {
    const size_t a = size_t(from * 44100), b = std::min(s.size(), size_t(to * 44100));
    const double k = 2 * std::cos(2 * M_PI * hz / 44100);
    double p1 = 0, p2 = 0;
    for (size_t i = a; i < b; ++i) {
        const double p0 = s[i] + k * p1 - p2;
        p2 = p1;
        p1 = p0;
    }
    return std::sqrt(p1 * p1 + p2 * p2 - k * p1 * p2) / double(std::max<size_t>(b - a, 1));
}

TEST(DemoVideo, TheVKeyOnTheTitlePlaysTheOpeningWithItsSound) {
    ASSERT_TRUE(fs::exists(fs::path(ZEL_DEMO_DIR) / "GameData" / "movie" / "opening.avi"))
        << "the demo's opening video is not made";
    const fs::path work = WorkFolder("demo_video");
    fs::copy(fs::path(ZEL_DEMO_DIR), work / "demo", fs::copy_options::recursive);
    const fs::path input = work / "play.txt";
    std::vector<std::vector<int16_t>> sound;
    std::vector<std::vector<Picture>> shots;
    for (bool press : {true, false}) {
        SCOPED_TRACE(press ? "with V" : "without");
        ASSERT_TRUE(zel::AtomicWriteFile(input.string(), press ? "120 key 86\n" : "# nothing\n"));
        const RunResult r = RunPacked(work / "demo", work,
                                      {.frames = 400,
                                       .step = 20,
                                       .input = input.string(),
                                       .shots = {{110, "a.png"}, {200, "b.png"}, {395, "c.png"}},
                                       .audio = true});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(DumpValue(r.dump, "filmed"), press ? "1" : "0");
        sound.push_back(WavLeftChannel(r.wav));
        shots.emplace_back();
        for (const std::string& png : r.pngs) shots.back().push_back(Decoded(png));
        ASSERT_EQ(shots.back().back().width, 1280);
    }
    // While the video plays its chord (A4 and E5) is heard; without it the
    // music alone has far less of the fifth's upper note.
    EXPECT_GT(ToneLevel(sound[0], 660, 3.0, 4.5), 5 * ToneLevel(sound[1], 660, 3.0, 4.5));
    // The dawn fills the screen: a blue sky at the top where the title shows
    // its own picture; afterwards the title is back as it was.
    const Picture &title = shots[0][0], &film = shots[0][1], &back = shots[0][2];
    const uint32_t sky = film.At(20, 20);
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF) << std::hex << sky;
    EXPECT_FALSE(Near(sky, title.At(20, 20), 8));
    EXPECT_TRUE(Near(film.At(640, 700), film.At(20, 700), 24)) << "the hill spans the bottom";
    for (auto [x, y] : {std::pair{20, 20}, std::pair{640, 360}, std::pair{1200, 700}})
        EXPECT_TRUE(Near(back.At(x, y), shots[1][2].At(x, y), 2)) << x << "," << y;
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

}  // namespace
