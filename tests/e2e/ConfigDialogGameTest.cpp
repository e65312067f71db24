// The configuration dialog end to end: tests/games/configdialog opens it from
// its system menu, lowers the music on the volume page (heard at once, while
// the dialog is still open), passes the voice page (a character the script
// revealed, with its picture), raises the text speed on the message page and
// keeps both; the script reads them back and config.txt holds them at exit.
// Without "設定" (Esc instead) every setting is put back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// The dialog's face colour fills the middle of the screen while it is open.
bool DialogShown(const std::string& png) {
    const Picture p = Decoded(png);
    if (p.width != 640) return false;
    int face = 0;
    for (int y = 150; y < 350; y += 10)
        for (int x = 60; x < 580; x += 10) face += Near(p.At(x, y), 0xE8E4DC, 2) ? 1 : 0;
    return face > 200;
}

TEST(ConfigDialogGame, TheMenuOpensItAndItsChangesApplyAtOnceAndReachConfigTxt) {
    const auto work = WorkFolder("configdialog");
    const RunResult r = RunGame("configdialog", work,
                                {.frames = 80,
                                 .step = 100,
                                 .input = GameFile("configdialog", "play.txt"),
                                 .shots = {{8, "before.png"},
                                           {30, "volume.png"},
                                           {50, "message.png"},
                                           {75, "after.png"},
                                           {43, "voice.png"},
                                           {19, "system.png"}},
                                 .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "music"), "135");  // 255 less ten steps of 12
    EXPECT_EQ(DumpValue(r.dump, "speed"), "30");   // 10 and four steps of 5
    // The dialog was drawn over the game on both pages and is gone afterwards.
    EXPECT_FALSE(DialogShown(r.pngs[0]));
    EXPECT_TRUE(DialogShown(r.pngs[1]));
    EXPECT_TRUE(DialogShown(r.pngs[2]));
    EXPECT_NE(r.pngs[1], r.pngs[2]);
    EXPECT_FALSE(DialogShown(r.pngs[3]));
    EXPECT_TRUE(DialogShown(r.pngs[5]));  // the first page, as the menu opened it
    // The voice page shows Ren's own picture: the script's metRen is 1.
    const Picture voice = Decoded(r.pngs[4]);
    int red = 0;
    for (int y = 0; y < voice.height; ++y)
        for (int x = 0; x < voice.width; ++x) {
            const uint32_t c = voice.At(x, y);
            red += (c >> 16) > 180 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80 ? 1 : 0;
        }
    EXPECT_GT(red, 300);
    // The music went quieter while the dialog was open (frames 22-40).
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    const double before = Rms(left, 0.5, 1.9), during = Rms(left, 4.2, 4.4);
    EXPECT_GT(before, 1000);
    EXPECT_LT(during, before * 0.85) << before << " " << during;
    EXPECT_GT(during, before * 0.3) << before << " " << during;
    std::string config;
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "GameData" / "System" / "config.txt").string(), config));
    for (const char* line : {"BGMVolume=135\r\n", "MessageSpeed=30\r\n"})
        EXPECT_NE(config.find(line), std::string::npos) << line << " not in\n" << config;
    fs::remove_all(work);
}

TEST(ConfigDialogGame, EscapePutsEverySettingBack) {
    const auto work = WorkFolder("configdialog_esc");
    // The same moves, but Esc where the run pressed "設定".
    std::string input;
    ASSERT_TRUE(zel::ReadWholeFile(GameFile("configdialog", "play.txt"), input));
    input = input.substr(0, input.find("# Down past"));
    input += "54 key 34\n56 key 27\n";  // the report page, then Esc
    const fs::path play = work / "esc.txt";
    ASSERT_TRUE(zel::AtomicWriteFile(play.string(), input));
    const RunResult r =
        RunGame("configdialog", work,
                {.frames = 70, .step = 100, .input = play.string(), .shots = {{55, "info.png"}}, .audio = true});
    ASSERT_EQ(r.status, 0) << r.err;
    // The "情報" page: the report's text on the face colour, its first line the
    // application section.
    EXPECT_TRUE(DialogShown(r.pngs[0]));
    EXPECT_EQ(DumpValue(r.dump, "music"), "255");
    EXPECT_EQ(DumpValue(r.dump, "speed"), "10");
    // Quieter while the dialog was open, loud again once it was cancelled.
    const std::vector<int16_t> left = WavLeftChannel(r.wav);
    const double before = Rms(left, 0.5, 1.9), during = Rms(left, 4.2, 4.4), after = Rms(left, 6.2, 6.9);
    EXPECT_LT(during, before * 0.85);
    EXPECT_GT(after, during * 1.15);
    EXPECT_NEAR(after, before, before * 0.15);
    std::string config;
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "GameData" / "System" / "config.txt").string(), config));
    EXPECT_NE(config.find("BGMVolume=255\r\n"), std::string::npos) << config;
    fs::remove_all(work);
}

// A run that ends while the dialog is still open takes its edits back: the
// music was lowered on the volume page, but config.txt keeps it at full.
TEST(ConfigDialogGame, ADialogLeftOpenAtTheEndKeepsNothing) {
    const auto work = WorkFolder("configdialog_open");
    std::string input;
    ASSERT_TRUE(zel::ReadWholeFile(GameFile("configdialog", "play.txt"), input));
    input = input.substr(0, input.find("# Down past"));
    const fs::path play = work / "open.txt";
    ASSERT_TRUE(zel::AtomicWriteFile(play.string(), input));
    const RunResult r =
        RunGame("configdialog", work, {.frames = 45, .step = 100, .input = play.string(), .shots = {{44, "open.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(DialogShown(r.pngs[0])) << "the run ends with the dialog open";
    std::string config;
    ASSERT_TRUE(zel::ReadWholeFile((work / "game" / "GameData" / "System" / "config.txt").string(), config));
    EXPECT_NE(config.find("BGMVolume=255\r\n"), std::string::npos) << config;
    fs::remove_all(work);
}

// A game that does not skip the start-up settings dialog starts headless all
// the same (no player to ask: the settings as they are), and its settings
// are written as at every start.
TEST(ConfigDialogGame, WithoutStartupSkipAHeadlessRunStarts) {
    const auto work = WorkFolder("configdialog_startup");
    const fs::path src = work / "src";
    fs::copy(GameSource("configdialog"), src, fs::copy_options::recursive);
    ASSERT_TRUE(zel::AtomicWriteFile((src / "system" / "etc" / "Game.dat").string(),
                                     "GameTitle=config dialog\r\nFPSLimit=10\r\nScreenWidth=640\r\n"
                                     "ScreenHeight=480\r\n"));
    ASSERT_TRUE(PackGame(src, work / "game"));
    const RunResult r = RunPacked(work / "game", work, {.frames = 5, .step = 100});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(std::atoi(DumpValue(r.dump, "frames").c_str()), 3);  // the game's frames ran
    EXPECT_TRUE(fs::exists(work / "game" / "GameData" / "System" / "config.txt"));
    fs::remove_all(work);
}

}  // namespace
