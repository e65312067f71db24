// Scripted input: tests/games/input counts frames in a click-wait loop and
// records the frames the clicks ended its waits; zel --headless replays a
// click, a key and a drag from tests/games/input/play.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

// Runs tests/games/input for 20 frames of 100 ms with INPUTTEXT as its input script.
RunResult RunInputGame(const fs::path& work, const std::string& inputText) {
    const fs::path input = work / "input.txt";
    zel::AtomicWriteFile(input.string(), inputText);
    return RunGame("input", work, {.frames = 20, .step = 100, .input = input.string()});
}

TEST(InputGame, AClickAndAKeyArriveInTheirFrames) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    std::string play;
    ASSERT_TRUE(zel::ReadWholeFile(GameFile("input", "play.txt"), play));
    const fs::path work = WorkFolder("input_play");
    const RunResult r = RunInputGame(work, play);
    ASSERT_EQ(r.status, 0) << r.err;
    // 20 frames ran, the click ended a wait in frame 7 and Enter in frame 12;
    // the drag of frames 15 and 16 was no click.
    for (const char* line :
         {"2\tframe\tint\t1\t20\n", "2\tclickFrame\tint\t1\t7\n", "2\tkeyFrame\tint\t1\t12\n", "2\tgot\tint\t1\t2\n"})
        EXPECT_NE(r.dump.find(line), std::string::npos) << line << r.dump;
    fs::remove_all(work);
}

TEST(InputGame, InputAfterAResetIsMutedAndBadLinesStopTheRun) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    // 100 ms a frame: frames 1 and 2 fall in the 300 ms mute after start-up.
    fs::path work = WorkFolder("input_mute");
    RunResult r = RunInputGame(work, "2 key 13\n5 key 13\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.dump.find("2\tclickFrame\tint\t1\t5\n"), std::string::npos) << r.dump;
    fs::remove_all(work);
    work = WorkFolder("input_bad");
    r = RunInputGame(work, "# fine\n3 key 13\n4 jump 5\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("jump"), std::string::npos) << r.err;
    EXPECT_TRUE(r.dump.empty()) << "no frame ran";
    fs::remove_all(work);
}

}  // namespace
