// The input words end to end: tests/games/inputwords sets and reads the
// navigation weights, moves the pointer to a position and then to the nearest
// button on the left ("LEFT" as "left"; an unknown direction stays put),
// injects Enter into the input's own key slots and reads it back held and
// then let go, takes a button's pending click once, and sees a player's click
// with "sc" for the rest of that frame only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(InputWordsGame, PointerKeysAndPendingClicksAnswerInTheDump) {
    const auto work = WorkFolder("inputwords");
    const RunResult r = RunGame("inputwords", work, {.frames = 20, .input = GameFile("inputwords", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"along", "1"},    {"across", "10"},                                          // values <= 0 take the defaults
        {"along2", "3"},   {"across2", "7"},     {"px", "200"},        {"py", "60"},  // "smp" moved the pointer
        {"navx", "60"},    {"navy", "120"},                             // the first button's navigation point
        {"stayx", "60"},                                                // "sideways" moves nothing
        {"held", "1"},     {"listed", "262157"},                        // Enter held, as "kl" lists it
        {"released", "0"}, {"got1", "7"},        {"gottext", "seven"},  // the click taken once
        {"got2", "-1"},                       // taken: a second "gbc" finds none and leaves the results as they were
        {"recent", "1"},   {"recent2", "1"},  // one click, all of its frame
        {"after", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(DumpValue(r.dump, c.name), c.value) << c.name;
    EXPECT_NE(DumpValue(r.dump, "gotname").find("b1"), std::string::npos) << r.dump;
    std::filesystem::remove_all(work);
}

}  // namespace
