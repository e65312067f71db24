// The player's message settings in a running game: tests/games/msgsettings
// is packed once and run headless with a config.txt of the test's own
// (MessageSpeed, MessageAlpha) in GameData/System. Its window sets no speed
// of its own, is hidden until its text comes, and its frame image has a
// layer named "*message".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "E2eSupport.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

class MessageSettingsGame : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = WorkFolder("msgsettings");
        ASSERT_TRUE(PackGame(fs::path(ZEL_SOURCE_DIR) / "tests" / "games" / "msgsettings", work_ / "game"));
    }
    void TearDown() override { fs::remove_all(work_); }

    // Runs with these lines as the player's settings; a screenshot of frame 3.
    RunResult Run(const std::string& config) {
        fs::create_directories(work_ / "game" / "GameData" / "System");
        std::ofstream(work_ / "game" / "GameData" / "System" / "config.txt") << config;
        return RunPacked(work_ / "game", work_, {.frames = 90, .step = 20, .shots = {{3, "s3.png"}}});
    }

    fs::path work_;
};

// Bright pixels of the text area's first line (x 10..330, y 10..42).
int Ink(const Picture& p) {
    int n = 0;
    for (int y = 10; y < 42; ++y)
        for (int x = 10; x < 310; ++x) n += (p.At(x, y) & 0xFF) > 0x80;
    return n;
}

TEST_F(MessageSettingsGame, TheConfiguredSpeedTimesTheTyping) {
    const RunResult instant = Run("MessageSpeed=0\n");
    ASSERT_EQ(instant.status, 0) << instant.err;
    const RunResult slow = Run("MessageSpeed=100\n");
    ASSERT_EQ(slow.status, 0) << slow.err;
    // Eight characters: at once, or 100 ms each at 20 ms a frame, and 100 ms
    // more for the step that finds nothing left.
    EXPECT_EQ(DumpValue(instant.dump, "typing"), "0");
    const int frames = std::stoi(DumpValue(slow.dump, "typing"));
    EXPECT_GE(frames, 43);
    EXPECT_LE(frames, 47);
    // At frame 3 the whole line is there, or at most the first character.
    const int all = Ink(Decoded(instant.pngs[0])), few = Ink(Decoded(slow.pngs[0]));
    EXPECT_GT(all, 150);
    EXPECT_LT(few * 5, all) << few << " of " << all;
}

TEST_F(MessageSettingsGame, AHiddenWindowShowsItselfWithItsText) {
    const RunResult r = Run("MessageSpeed=0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "shownBefore"), "0");
    EXPECT_EQ(DumpValue(r.dump, "shownAfter"), "1");
    EXPECT_GT(Ink(Decoded(r.pngs[0])), 150);
}

TEST_F(MessageSettingsGame, MessageAlphaFadesTheWindowsMessageLayers) {
    // The frame: a white rectangle at (200, 180) over black.
    for (const auto& [alpha, grey] : {std::pair{255, 0xFFu}, {128, 0x80u}, {0, 0x00u}}) {
        const RunResult r = Run("MessageSpeed=0\nMessageAlpha=" + std::to_string(alpha) + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const uint32_t px = Decoded(r.pngs[0]).At(250, 200);
        EXPECT_TRUE(Near(px, grey * 0x010101u, 2)) << alpha << ": " << std::hex << px;
    }
}

}  // namespace

// Auto mode waits for the reading time of the text before it clicks: each
// character adds the larger of AutoPlayWaitTime and the message speed, and
// the click wait its AutoPlayClickTime.
TEST(AutoModeGame, WaitsLongerAfterALongPageThanAShortOne) {
    const auto work = WorkFolder("automode");
    ASSERT_TRUE(PackGame(fs::path(ZEL_SOURCE_DIR) / "tests" / "games" / "automode", work / "game"));
    fs::create_directories(work / "game" / "GameData" / "System");
    std::ofstream(work / "game" / "GameData" / "System" / "config.txt")
        << "MessageSpeed=10\nAutoPlayWaitTime=100\nAutoPlayClickTime=500\n";
    const RunResult r = RunPacked(work / "game", work, {.frames = 350, .step = 20});
    ASSERT_EQ(r.status, 0) << r.err;
    // 2 and 20 characters of 100 ms each, less what passed while they were typed.
    const int shortDelay = std::stoi(DumpValue(r.dump, "shortDelay")),
              longDelay = std::stoi(DumpValue(r.dump, "longDelay"));
    EXPECT_GE(shortDelay, 140);
    EXPECT_LE(shortDelay, 200);
    EXPECT_GE(longDelay, 1750);
    EXPECT_LE(longDelay, 2000);
    // Then the click wait's 500 ms on top; the clock reads in steps of 10 ms.
    const int shortWait = std::stoi(DumpValue(r.dump, "shortWait")),
              longWait = std::stoi(DumpValue(r.dump, "longWait"));
    EXPECT_NEAR(shortWait, shortDelay + 500, 40);
    EXPECT_NEAR(longWait, longDelay + 500, 40);
    EXPECT_EQ(DumpValue(r.dump, "mode"), "2");  // still in auto mode
    // A full page (eight characters) waits 8 x 100 ms and the page's 500 ms,
    // less the 80 ms its typing took, before auto mode turns it; then four
    // more characters.
    EXPECT_NEAR(std::stoi(DumpValue(r.dump, "pageWait")), 80 + 720 + 500 + 40, 60);
    fs::remove_all(work);
}

// The keys move the pointer to a message window's navigation point.
TEST(MessageNavigationGame, AWindowWithANavigationPointIsAKeyTarget) {
    const auto work = WorkFolder("msgnav");
    const RunResult r = RunGame("msgnav", work, {.frames = 16, .step = 100, .input = GameFile("msgnav", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "hit"), "7");
    fs::remove_all(work);
}
