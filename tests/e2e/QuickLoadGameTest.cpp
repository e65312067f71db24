// The quick-load list end to end: tests/games/quickload quick-saves, opens
// the load screen and clicks its quick-load button; the list the headless
// run shows (printed on standard error) is one list of the three slots with
// the layout's caption and button captions, and its answer loads the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(QuickLoadGame, TheLoadScreenOffersOneListWithTheLayoutsCaptions) {
    const auto work = WorkFolder("quickload");
    const RunResult r = RunGame("quickload", work, {.frames = 25, .input = GameFile("quickload", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // This list's texts are shown as written (the screens' layouts read
    // theirs lower-cased).
    EXPECT_NE(r.err.find("Quick load\nQuick 1: \nQuick 2: empty\nQuick 3: empty\nLoad it(L)\nBack(B)\n"),
              std::string::npos)
        << r.err;
    // Shown once, and the first quick save was loaded: the script is back at
    // stage 1 and came past its quick save a second time.
    EXPECT_EQ(r.err.find("Quick load", r.err.find("Quick load") + 1), std::string::npos) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "stage"), "1");
    EXPECT_EQ(DumpValue(r.dump, "passes"), "2");
    std::filesystem::remove_all(work);
}

}  // namespace
