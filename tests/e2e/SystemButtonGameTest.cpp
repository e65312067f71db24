// System buttons and scroll-bar drags in a running game, with replayed
// input: tests/games/sysbuttons (an "auto" toggle and an "exit" request,
// both disabled while locked) and tests/games/scrolldrag (a knob that
// follows the pointer while the left button is held).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

// Element i of an array in the dump ("" when absent).
std::string At(const std::string& dump, const std::string& name, size_t i) {
    const std::string values = DumpValue(dump, name);
    size_t start = 0;
    for (size_t k = 0; k < i; ++k) {
        start = values.find('\t', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    return values.substr(start, values.find('\t', start) - start);
}

TEST(SystemButtonGame, AToggleARequestAndALockThatDisablesThem) {
    const auto work = WorkFolder("sysbuttons");
    const RunResult r =
        RunGame("sysbuttons", work, {.frames = 70, .step = 100, .input = GameFile("sysbuttons", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& d = r.dump;
    // The loop's tick t runs in frame t + 2. Before any click: normal mode,
    // the auto button shown and not checked.
    EXPECT_EQ(At(d, "mode", 5), "0");
    EXPECT_EQ(At(d, "checked", 5), "0");
    EXPECT_EQ(At(d, "autoShown", 5), "1");
    // The click of frame 8 (seen in frame 9, tick 7) asked for auto mode:
    // the mode runs and the button shows checked while it does.
    for (size_t t : {9u, 13u}) {
        EXPECT_EQ(At(d, "mode", t), "2") << t;
        EXPECT_EQ(At(d, "checked", t), "1") << t;
    }
    // The second click (frame 16) ended it.
    EXPECT_EQ(At(d, "mode", 20), "0");
    EXPECT_EQ(At(d, "checked", 20), "0");
    // Locked from tick 30: both disabled (hidden, having no "*Disable"
    // label), and the clicks on them (ticks 32 and 33) did nothing.
    for (size_t t : {32u, 38u}) {
        EXPECT_EQ(At(d, "autoShown", t), "0") << t;
        EXPECT_EQ(At(d, "exitShown", t), "0") << t;
        EXPECT_EQ(At(d, "mode", t), "0") << t;
    }
    // Unlocked from tick 40; the exit button's click of frame 48 (tick 46)
    // ended the game.
    EXPECT_EQ(At(d, "autoShown", 44), "1");
    EXPECT_EQ(At(d, "exitShown", 44), "1");
    // Scene return and the volume page are left as the script made them:
    // shown throughout, locked or not, with no scene to return to.
    for (size_t t : {5u, 32u, 38u, 44u}) {
        EXPECT_EQ(At(d, "sceneShown", t), "1") << t;
        EXPECT_EQ(At(d, "volumeShown", t), "1") << t;
    }
    const int ticks = std::stoi(DumpValue(d, "ticks"));
    EXPECT_GE(ticks, 45);
    EXPECT_LE(ticks, 48);
    fs::remove_all(work);
}

TEST(ScrollBarGame, TheKnobFollowsADragByThePointersTravel) {
    const auto work = WorkFolder("scrolldrag");
    const RunResult r =
        RunGame("scrolldrag", work,
                {.frames = 16, .step = 100, .input = GameFile("scrolldrag", "play.txt"), .shots = {{11, "s11.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    // Value = pointer x - 30 (tick t runs in frame t: loading the bar does
    // not skip the first frame's time): the press at 60, the drag through 80
    // and 110 to 160; a move without the button afterwards leaves it there.
    EXPECT_EQ(At(r.dump, "value", 5), "0");
    EXPECT_EQ(At(r.dump, "value", 6), "30");
    EXPECT_EQ(At(r.dump, "value", 7), "50");
    EXPECT_EQ(At(r.dump, "value", 8), "80");
    EXPECT_EQ(At(r.dump, "value", 9), "130");
    EXPECT_EQ(At(r.dump, "value", 14), "130");
    // The change the bar reports comes with the bar's own user values.
    EXPECT_EQ(DumpValue(r.dump, "changedBy"), "0_sb,0");
    EXPECT_EQ(DumpValue(r.dump, "changedInt"), "22");
    EXPECT_EQ(DumpValue(r.dump, "changedStr"), "k0");
    // The knob (yellow) is drawn centred on x 160.
    const Picture p = Decoded(r.pngs[0]);
    EXPECT_TRUE(Near(p.At(160, 120), 0xFFFF00, 8)) << std::hex << p.At(160, 120);
    EXPECT_FALSE(Near(p.At(60, 120), 0xFFFF00, 8)) << std::hex << p.At(60, 120);
    fs::remove_all(work);
}

}  // namespace
