// A screen that stands still sends nothing to the window: zel --headless
// --rows-out writes the rows each frame sent. Once the script-error screen
// or the system menu has been shown, the frames after it send none (both
// were drawn anew and sent whole every frame).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

// The rows each frame sent, by frame.
std::map<int, long> RowsByFrame(const fs::path& file) {
    std::map<int, long> rows;
    std::string text;
    zel::ReadWholeFile(file.string(), text);
    std::istringstream in(text);
    int frame = 0;
    long n = 0;
    while (in >> frame >> n) rows[frame] = n;
    return rows;
}

std::string RowsOut(const fs::path& work) { return "--rows-out '" + (work / "rows.txt").string() + "'"; }

long RowsIn(const std::map<int, long>& rows, int first, int last) {
    long n = 0;
    for (int f = first; f <= last; ++f) n += rows.count(f) ? rows.at(f) : 0;
    return n;
}

TEST(StillScreenGame, TheErrorScreenIsSentOnceAndThenNothing) {
    const fs::path work = WorkFolder("still_error");
    const RunResult r = RunGame("error", work, {.frames = 20, .step = 100, .extra = RowsOut(work)});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto rows = RowsByFrame(work / "rows.txt");
    ASSERT_EQ(rows.size(), 20u) << r.err;
    EXPECT_GT(RowsIn(rows, 1, 5), 0);  // the error text went out
    EXPECT_EQ(RowsIn(rows, 6, 20), 0);
}

// The error list is plain text in its one colour over black.
TEST(StillScreenGame, TheErrorScreenIsTextInItsOwnColourOverBlack) {
    const fs::path work = WorkFolder("still_error_colour");
    const RunResult r = RunGame("error", work, {.frames = 8, .step = 100, .shots = {{8, "error.png"}}});
    EXPECT_EQ(r.status, 1) << r.err;
    const Picture pic = Decoded(r.pngs.at(0));
    ASSERT_GT(pic.height, 162) << r.err;
    int coloured = 0, other = 0;
    for (int y = 100; y < 162; ++y)
        for (int x = 20; x < pic.width; ++x) {
            const uint32_t c = pic.At(x, y) & 0xFFFFFF;
            if (y >= 112 && y < 150) continue;  // between the title and the list
            coloured += c == 0xFFFF88;
            other += c != 0xFFFF88 && c != 0;
        }
    EXPECT_GT(coloured, 50);
    EXPECT_EQ(other, 0);
}

TEST(StillScreenGame, AnOpenMenuThatNobodyTouchesSendsNothing) {
    const fs::path work = WorkFolder("still_menu");
    const fs::path input = work / "input.txt";
    std::ofstream(input) << "2 text name\n10 move 150 110\n10 down right\n11 up right\n";
    const RunResult r =
        RunGame("menu", work, {.frames = 40, .step = 100, .input = input.string(), .extra = RowsOut(work)});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = RowsByFrame(work / "rows.txt");
    ASSERT_EQ(rows.size(), 40u) << r.err;
    EXPECT_GT(RowsIn(rows, 11, 15), 0);  // the menu opened
    EXPECT_EQ(RowsIn(rows, 20, 40), 0);
}

}  // namespace
