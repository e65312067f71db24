// A hostile script cannot run away with the memory: tests/games/runaway
// doubles a text until the 1 MiB cap refuses it, with an error that names the
// place, and the text stays at the last length it was allowed.
#include <gtest/gtest.h>

#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(RunawayGame, AGrowingTextStopsAtItsCapWithAPositionedError) {
    const auto work = WorkFolder("runaway");
    const RunResult r = RunGame("runaway", work, {.frames = 5, .step = 100});
    EXPECT_EQ(r.status, 1) << r.err;
    // 文字列が長すぎます:s, then the line and column of the \cal.
    EXPECT_NE(r.err.find("\xE6\x96\x87\xE5\xAD\x97\xE5\x88\x97\xE3\x81\x8C\xE9\x95\xB7\xE3\x81\x99\xE3\x81\x8E\xE3\x81"
                         "\xBE\xE3\x81\x99:s"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("(12"), std::string::npos) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "s").size(), size_t{1} << 20);
    std::filesystem::remove_all(work);
}

}  // namespace
