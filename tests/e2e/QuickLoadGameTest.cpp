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
    // Layout values are read lower-cased, as every screen layout's are.
    EXPECT_NE(r.err.find("quick load\nquick 1: \nquick 2: empty\nquick 3: empty\nload it(l)\nback(b)\n"),
              std::string::npos)
        << r.err;
    // Shown once, and the first quick save was loaded: the script is back at
    // stage 1 and came past its quick save a second time.
    EXPECT_EQ(r.err.find("quick load", r.err.find("quick load") + 1), std::string::npos) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "stage"), "1");
    EXPECT_EQ(DumpValue(r.dump, "passes"), "2");
    std::filesystem::remove_all(work);
}

}  // namespace
