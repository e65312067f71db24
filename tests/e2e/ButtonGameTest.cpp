// A game with a choice of three buttons: tests/games/buttons is packed with
// zelpack and run headless with replayed input. The screenshot must show the
// three buttons; the click on the middle one must pick its branch, and the
// right arrow must move the pointer to the nearest button on the right, so
// that a click where the pointer then is selects that button; the pad's
// left and A buttons do the same the other way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

TEST(ButtonGame, ClickPicksABranchAndKeysMoveTheFocus) {
    const fs::path work = WorkFolder("buttons");
    const RunResult r =
        RunGame("buttons", work,
                {.frames = 24, .step = 100, .input = GameFile("buttons", "play.txt"), .shots = {{3, "s3.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string& png = r.pngs[0];
    std::string why;
    ASSERT_FALSE(png.empty());
    Picture p;
    ASSERT_TRUE(DecodeRgbPng(png, p, why)) << why;
    ASSERT_EQ(p.width, 320);
    // Red, green and blue buttons at x 20, 120 and 220, y 100..140; the
    // background between them.
    EXPECT_TRUE(Near(p.At(60, 120), 0xFF0000, 8)) << std::hex << p.At(60, 120);
    EXPECT_TRUE(Near(p.At(160, 120), 0x00FF00, 8)) << std::hex << p.At(160, 120);
    EXPECT_TRUE(Near(p.At(260, 120), 0x0000FF, 8)) << std::hex << p.At(260, 120);
    EXPECT_FALSE(Near(p.At(110, 120), 0x00FF00, 8));
    EXPECT_FALSE(Near(p.At(60, 90), 0xFF0000, 8));

    const std::string& vars = r.dump;
    ASSERT_FALSE(vars.empty());  // the dump was written
    for (const char* line : {"2\tchosen\tint\t1\t2\n", "2\tbranch\tstr\t1\tsecond\n", "2\tsecond\tint\t1\t3\n",
                             "2\tthird\tint\t1\t2\n", "2\twaits\tint\t1\t3\n"})
        EXPECT_NE(vars.find(line), std::string::npos) << line << vars;
    fs::remove_all(work);
}

}  // namespace
