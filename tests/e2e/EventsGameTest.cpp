// The player's side end to end: tests/games/events binds its keys and clears
// its locks from its start-up script, then zel --headless replays
// tests/games/events/play.txt: a click ends a click wait in frame 7, time
// ends a timed wait, Auto clicks by itself after AutoPlayClickTime, a locked
// menu key asks for nothing, and the skip key runs Skip to the end of the
// text. Each is proved by a global in the dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

// Runs tests/games/events for FRAMES frames of 100 ms with INPUTTEXT as its
// input script. The player's settings time Auto: 700 ms after a click wait
// without a time.
RunResult RunEventsGame(const fs::path& work, const std::string& inputText, int frames) {
    const fs::path root = work / "game";
    fs::create_directories(root / "GameData" / "System");
    zel::AtomicWriteFile((root / "GameData" / "System" / "config.txt").string(), "AutoPlayClickTime=700\n");
    if (!PackGame(GameSource("events"), root)) return {};
    const fs::path input = work / "input.txt";
    zel::AtomicWriteFile(input.string(), inputText);
    return RunPacked(root, work, {.frames = frames, .step = 100, .input = input.string()});
}

bool Has(const RunResult& r, const std::string& name, int value) {
    return r.dump.find("2\t" + name + "\tint\t1\t" + std::to_string(value) + "\n") != std::string::npos;
}

TEST(EventsGame, ClickTimeAutoAndSkipEachEndTheirWaits) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    std::string play;
    ASSERT_TRUE(zel::ReadWholeFile(GameFile("events", "play.txt"), play));
    const fs::path work = WorkFolder("events_play");
    const RunResult r = RunEventsGame(work, play, 40);
    ASSERT_EQ(r.status, 0) << r.err;
    // The click of frame 6 is let go before frame 7, which sees it: frames 2
    // to 6 had counted 500 ms of the wait.
    EXPECT_TRUE(Has(r, "clickLeft", 99500)) << r.dump;
    EXPECT_TRUE(Has(r, "timed", 1)) << r.dump;
    // Auto clicked the wait without a time (what is left of it: without limit).
    EXPECT_TRUE(Has(r, "autoDone", 1)) << r.dump;
    EXPECT_TRUE(Has(r, "autoClk", -1)) << r.dump;
    // Skip ran through the four waits and was still on at the end of the text.
    EXPECT_TRUE(Has(r, "n", 4)) << r.dump;
    EXPECT_TRUE(Has(r, "reached", 1)) << r.dump;
    EXPECT_TRUE(Has(r, "skipMode", 3)) << r.dump;
    fs::remove_all(work);
}

TEST(EventsGame, WithoutInputOnlyTimeAndAutoAdvance) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    // No click: the first wait holds, nothing after it runs.
    fs::path work = WorkFolder("events_none");
    RunResult r = RunEventsGame(work, "", 30);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r, "clickLeft", 0)) << r.dump;
    EXPECT_TRUE(Has(r, "timed", 0)) << r.dump;
    fs::remove_all(work);
    // The click but no skip key: time and Auto advance, the skip waits hold.
    work = WorkFolder("events_noskip");
    r = RunEventsGame(work, "6 click 10 10\n", 40);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r, "timed", 1)) << r.dump;
    EXPECT_TRUE(Has(r, "autoDone", 1)) << r.dump;
    EXPECT_TRUE(Has(r, "n", 0)) << r.dump;
    EXPECT_TRUE(Has(r, "reached", 0)) << r.dump;
    fs::remove_all(work);
}

}  // namespace
