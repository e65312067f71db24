// The system menu and the player's text dialog end to end: tests/games/menu
// asks for a name, which the headless run types (a "text" input line), then
// a right click opens the menu over the frozen screen and a click on its
// "save" entry asks for the save screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

constexpr uint32_t kBackground = 0x336699, kFirst = 0xC82828, kSecond = 0x28C828;

TEST(MenuGame, ARightClickOpensTheMenuAndSaveAsksForTheSaveScreen) {
    const fs::path work = WorkFolder("menu");
    // The right button goes up before frame 11, whose script frame asks for
    // the menu; it is open from frame 12 until the click of frame 20 (seen in
    // frame 21) gives the save result.
    const int frames[] = {8, 15, 25};
    RunOptions o{.frames = 30, .step = 100, .input = GameFile("menu", "play.txt")};
    for (int f : frames) o.shots.emplace_back(f, "s" + std::to_string(f) + ".png");
    const RunResult r = RunGame("menu", work, o);
    const std::string& errText = r.err;
    const std::string& vars = r.dump;
    // The save entry opens the save screen (this game has no layout for it).
    EXPECT_EQ(r.status, 0) << errText;
    EXPECT_EQ(errText.find("[ERROR]"), std::string::npos) << errText;

    // The typed name reached the script as Shift-JIS (太郎 = 91 BE 98 59).
    EXPECT_NE(vars.find("2\taccepted\tint\t1\t1\n"), std::string::npos) << vars;
    EXPECT_NE(vars.find("2\tname\tstr\t1\t\x91\xBE\x98\x59\n"), std::string::npos) << vars;

    Picture shot[3];
    for (int i = 0; i < 3; ++i) {
        std::string why;
        ASSERT_FALSE(r.pngs[size_t(i)].empty());
        ASSERT_TRUE(DecodeRgbPng(r.pngs[size_t(i)], shot[i], why)) << why;
        ASSERT_EQ(shot[i].width, 320);
    }
    // Before: the game's screen, no entry. Open: the frozen screen under the
    // blend colour (black at half), the entry showing the layout's second
    // picture (it takes the place of the first picture's only picture), and
    // nothing of it outside its 80 x 30 rectangle at (120, 100). After: the
    // game's screen again.
    const uint32_t dimmed = 0x1A334C;
    EXPECT_TRUE(Near(shot[0].At(10, 10), kBackground, 2)) << std::hex << shot[0].At(10, 10);
    EXPECT_TRUE(Near(shot[0].At(160, 115), kBackground, 2)) << std::hex << shot[0].At(160, 115);
    EXPECT_TRUE(Near(shot[1].At(10, 10), dimmed, 3)) << std::hex << shot[1].At(10, 10);
    EXPECT_TRUE(Near(shot[1].At(121, 101), kSecond, 2)) << std::hex << shot[1].At(121, 101);
    EXPECT_TRUE(Near(shot[1].At(198, 128), kSecond, 2)) << std::hex << shot[1].At(198, 128);
    EXPECT_TRUE(Near(shot[1].At(119, 101), dimmed, 3)) << std::hex << shot[1].At(119, 101);
    EXPECT_TRUE(Near(shot[1].At(201, 131), dimmed, 3)) << std::hex << shot[1].At(201, 131);
    EXPECT_FALSE(Near(shot[1].At(160, 115), kFirst, 2)) << "the first picture";
    EXPECT_TRUE(Near(shot[2].At(10, 10), kBackground, 2)) << std::hex << shot[2].At(10, 10);
    EXPECT_TRUE(Near(shot[2].At(160, 115), kBackground, 2)) << std::hex << shot[2].At(160, 115);
    fs::remove_all(work);
}

// tests/games/menubuttons: the menu's and the save screen's buttons are the
// layout's animations. Its entry animation (system/Menu/entry.txt) holds one
// picture per state: plain, a green glow under the pointer (+00A000), faint
// when locked (opacity 96), yellow when checked (+A0A000), blue on a click
// (+0000C8) with a 1 kHz click sound.
TEST(MenuGame, ButtonsShowTheLabelsOfTheirAnimationsAndPlayTheClickSound) {
    const auto work = WorkFolder("menubuttons");
    const RunResult r = RunGame("menubuttons", work,
                                {.frames = 40,
                                 .input = GameFile("menubuttons", "play.txt"),
                                 .shots = {{11, "hover.png"}, {15, "click.png"}, {22, "closed.png"}, {30, "save.png"}},
                                 .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture hover = Decoded(r.pngs[0]), click = Decoded(r.pngs[1]), closed = Decoded(r.pngs[2]),
                  save = Decoded(r.pngs[3]);
    ASSERT_EQ(hover.width, 320);
    ASSERT_EQ(save.width, 320);
    const uint32_t red = 0xC82828, glow = 0xC8C828, checked = 0xFFC828, clicked = 0xC828F0, background = 0x336699;
    struct Case {
        const char* what;
        const Picture& shot;
        int x, y;
        uint32_t colour;
    };
    const Case cases[] = {
        {"the cancel entry glows under the pointer", hover, 60, 55, glow},
        // The view entry's animation has a locked look: its blue picture
        // (the layout's second file) at opacity 96 over the dimmed backdrop.
        {"the locked view entry is faint", hover, 160, 55, 0x1E2D79},
        // A plain picture has no locked look: it shows as it is.
        {"the locked plain load entry shows unchanged", hover, 260, 55, red},
        {"the clicked value entry is checked", hover, 60, 135, checked},
        {"the click look of the cancel entry", click, 60, 55, clicked},
        {"the value entry stays checked", click, 60, 135, checked},
        {"the menu is gone once the click mute is over", closed, 60, 55, background},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.shot.At(c.x, c.y), c.colour, 3)) << c.what << ": " << std::hex << c.shot.At(c.x, c.y);
    EXPECT_EQ(DumpValue(r.dump, "flag"), "1");

    // The click sound (1 kHz, half scale) starts with the click, seen in
    // frame 15 (1.4-1.5 s); nothing before.
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    EXPECT_LT(Rms(left, 0.2, 1.3), 50.0);
    EXPECT_GT(Rms(left, 1.45, 1.65), 3000.0);

    // The save screen's empty slots: "#1" typed in the green of the
    // template's colour code inside the slot's text area, nothing green
    // outside the text area.
    int green = 0, outside = 0;
    for (int y = 50; y < 170; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = save.At(x, y);
            if (!Near(p, 0x00FF00, 40)) continue;
            const bool inArea = x >= 24 && x < 216 && ((y >= 64 && y < 100) || (y >= 124 && y < 160));
            (inArea ? green : outside)++;
        }
    EXPECT_GT(green, 40);
    EXPECT_EQ(outside, 0);
    std::filesystem::remove_all(work);
}

}  // namespace
