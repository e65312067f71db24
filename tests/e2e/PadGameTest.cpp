// The game pad's settings file reaches the running input: tests/games/padinput
// runs with a GameData/System/config_pad.txt in its (writable) game folder,
// and the stick and buttons of tests/games/padinput/play.txt move the
// pointer at the file's speed, stay inside its dead zone and click with the
// button it assigns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

TEST(PadGame, TheSettingsFileSetsSpeedDeadZoneAndButtons) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    const fs::path work = WorkFolder("pad_settings");
    struct Case {
        const char* file;  // nullptr: no settings file
        const char* want[5];
    } cases[] = {
        // 200 pixels a second: 20 a frame for three frames right, none for
        // the quarter stick, two frames up; A does nothing, X is the left
        // button and Y Enter.
        {"Speed=200\r\nDeadZone=30\r\nMouseLeft=x\r\nKeyEnter=y\r\n",
         {"2\tx9\tint\t1\t160\n", "2\ty9\tint\t1\t100\n", "2\tx13\tint\t1\t160\n", "2\ty13\tint\t1\t60\n",
          "2\tclicks\tint\t1\t2\n"}},
        // The defaults: 500 a second (50 a frame), the quarter stick creeping
        // on past the 20 % dead zone (3 a frame), up to the top edge; A is the
        // left button, X Ctrl and Y Space, which end no click wait.
        {nullptr,
         {"2\ty9\tint\t1\t100\n", "2\tx13\tint\t1\t256\n", "2\ty13\tint\t1\t0\n", "2\tclicks\tint\t1\t1\n",
          "2\tframe\tint\t1\t20\n"}},
    };
    for (const Case& c : cases) {
        const fs::path root = work / "game";
        fs::remove_all(root);
        ASSERT_TRUE(PackGame(GameSource("padinput"), root));
        const std::string file = (root / "GameData" / "System" / "config_pad.txt").string();
        if (c.file) {
            fs::create_directories(root / "GameData" / "System");
            ASSERT_TRUE(zel::AtomicWriteFile(file, c.file));
        }
        const RunResult r =
            RunPacked(root, work, {.frames = 20, .step = 100, .input = GameFile("padinput", "play.txt")});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* line : c.want) EXPECT_NE(r.dump.find(line), std::string::npos) << line << r.dump;
        std::string after;
        if (c.file) {
            ASSERT_TRUE(zel::ReadWholeFile(file, after));
            EXPECT_EQ(after, c.file) << "a run leaves the pad settings as they were";
        } else {
            EXPECT_FALSE(fs::exists(file)) << "a run writes no pad settings of its own";
        }
    }
    fs::remove_all(work);
}

}  // namespace
