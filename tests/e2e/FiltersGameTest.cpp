// Picture effects and the save thumbnail in the running engine.
// tests/games/filters sets effect texts on two image objects with "flt";
// the screenshots must hold exactly what the image filters make of the same
// picture here in the test, drawn as the engine draws a picture (alpha
// blending over the black screen), with the texts cleared the pictures as
// they are, and after loading a save made with the texts set, the filtered
// pictures again. tests/games/thumbnail saves a screen of
// one-pixel stripes and shows the save's thumbnail: box averages make it
// grey.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/MemStream.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

zel::TARGB8888 LoadPicture(const std::string& path) {
    std::string bytes;
    zel::ReadWholeFile(path, bytes);
    zel::TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    zel::TARGB8888 img;
    EXPECT_TRUE(zel::LoadFromStream(img, &s, "pic.png")) << path;
    return img;
}

// Every pixel of the w x h area at (x, y) of the screenshot against the
// reference screen.
int Mismatches(const Picture& shot, const zel::TARGB8888& want, int x0, int y0, int w, int h) {
    int bad = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (shot.At(x, y) != (want.Pixel(x, y) & 0xFFFFFFu)) {
                if (bad++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shot.At(x, y) << " want "
                                  << (want.Pixel(x, y) & 0xFFFFFFu);
            }
    return bad;
}

TEST(FiltersGame, EffectTextsFilterThePicturesOnScreen) {
    const fs::path work = WorkFolder("filters");
    RunOptions run{.frames = 33, .step = 100};
    run.shots = {{3, "before.png"}, {12, "after.png"}, {22, "cleared.png"}, {32, "loaded.png"}};
    const RunResult r = RunGame("filters", work, run);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture before = Decoded(r.pngs[0]), after = Decoded(r.pngs[1]), cleared = Decoded(r.pngs[2]),
                  loaded = Decoded(r.pngs[3]);
    ASSERT_EQ(after.width, 320);

    const zel::TARGB8888 pic = LoadPicture(GameFile("filters", "pic.png"));
    ASSERT_EQ(pic.Width(), 48);
    // The screen as the filters and an alpha blit over black make it.
    zel::TARGB8888 a, b, plain, filtered;
    a.AssignImage(pic);
    a.Gamma(2.0f);
    a.Blur(4, 4);
    a.ColourFilter(0x80FF0000u, 2);
    b.AssignImage(pic);
    b.Zoom(24, 16, 1.5f, 1.5f);
    b.Saturation(-1.0f);
    b.Flip(true, false);
    plain.NewImage(320, 240, 0xFF000000u);
    filtered.NewImage(320, 240, 0xFF000000u);
    pic.DrawEx(plain, 10, 10, 0, 0, 48, 32, 0, 0xFFFFFFFFu, 255, 2, 0, 1024);
    pic.DrawEx(plain, 70, 10, 0, 0, 48, 32, 0, 0xFFFFFFFFu, 255, 2, 0, 1024);
    a.DrawEx(filtered, 10, 10, 0, 0, 48, 32, 0, 0xFFFFFFFFu, 255, 2, 0, 1024);
    b.DrawEx(filtered, 70, 10, 0, 0, 48, 32, 0, 0xFFFFFFFFu, 255, 2, 0, 1024);

    EXPECT_EQ(Mismatches(before, plain, 0, 0, 140, 60), 0) << "before the effects: the picture as it is";
    EXPECT_EQ(Mismatches(after, filtered, 0, 0, 140, 60), 0) << "gamma, blur and colour; zoom, grey and mirror";
    EXPECT_EQ(Mismatches(cleared, plain, 0, 0, 140, 60), 0) << "empty effect texts";
    EXPECT_EQ(Mismatches(loaded, filtered, 0, 0, 140, 60), 0) << "the effect texts come back with a load";
    // The zoomed, mirrored picture is grey: its white square is now at the left.
    EXPECT_EQ(after.At(75, 20) >> 16, after.At(75, 20) & 0xFF);

    EXPECT_NE(r.dump.find("2\tfa\tstr\t1\tGAMMA,200\\\\blur,4\\\\color,$80FF0000,0\n"), std::string::npos) << r.dump;
    EXPECT_NE(r.dump.find("2\tfb\tstr\t1\tzoom,24,16,150\\\\chroma,-100\\\\mirror,1\n"), std::string::npos);
    fs::remove_all(work);
}

TEST(FiltersGame, SaveThumbnailIsTheScreenReducedByBoxAverages) {
    const fs::path work = WorkFolder("thumbnail");
    RunOptions run{.frames = 10, .step = 100};
    run.shots = {{10, "thumb.png"}};
    const RunResult r = RunGame("thumbnail", work, run);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture shot = Decoded(r.pngs[0]);
    ASSERT_EQ(shot.width, 320);
    // 320 x 240 onto 80 x 60: blocks of 4 x 4 holding 8 white pixels, so
    // 255 * 8 * 256 >> 12 = 127 per channel, stored in 15 bits.
    const uint32_t first = shot.At(0, 0);
    EXPECT_TRUE(Near(first, 0x7F7F7F, 8)) << std::hex << first;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(shot.At(x, y), first) << x << "," << y;
    EXPECT_EQ(shot.At(80, 10), 0u);  // the stripes are hidden; beyond the thumbnail is the black screen
    EXPECT_EQ(shot.At(10, 60), 0u);
    fs::remove_all(work);
}

}  // namespace
