// Start-up of the zel program on small game folders made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

using namespace zel;
using namespace zel::e2e;
namespace fs = std::filesystem;

namespace {

// A game root WORK/game with one pack holding the given files (names as game paths, contents UTF-8 → Shift-JIS).
fs::path MakeGame(const fs::path& work, const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path root = work / "game";
    std::string err;
    EXPECT_TRUE(PackTexts(root, files, &err)) << err;
    return root;
}

// Runs zel --headless for FRAMES frames at the game's own frame length.
RunResult RunZel(const fs::path& root, const fs::path& work, int frames) {
    return RunPacked(root, work, {.frames = frames, .step = 0});
}

}  // namespace

TEST(Startup, MissingGameFolderOrDataExitsTwo) {
    const fs::path work = WorkFolder("startup_nofolder");
    const RunResult r = RunZel("/nonexistent-zel-game", work, 10);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("起動に必要なデータがみつからないため起動できません。"), std::string::npos) << r.err;
    fs::remove_all(work);
}

TEST(Startup, MissingSettingsFileExitsTwo) {
    const fs::path work = WorkFolder("startup_nosettings");
    const fs::path root = MakeGame(work, {{"system\\etc\\message.txt", "OK=はい\r\n"}, {"startup.s", "@@top\r\n"}});
    const RunResult r = RunZel(root, work, 5);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("設定に必要なデータがみつからないため起動できません。"), std::string::npos) << r.err;
    fs::remove_all(work);
}

TEST(Startup, SettingsStepsRunAndWriteTheUserSettings) {
    const fs::path work = WorkFolder("startup_settings");
    const fs::path root = MakeGame(work, {{"system\\etc\\game.dat",
                                           "GameTitle=テスト\r\nScreenWidth=320\r\n"
                                           "ScreenHeight=240\r\nConfigStartupSkip=TRUE\r\n"},
                                          {"system\\etc\\config.txt", "FPSLimit=30\r\n"},
                                          {"system\\etc\\message.txt", "OK=はい\r\n"},
                                          {"startup.s", "@@top\r\n"}});
    fs::create_directories(root / "GameData" / "System");
    ASSERT_TRUE(AtomicWriteFile((root / "GameData" / "System" / "config.txt").string(), "FPSLimit=20\r\nMyKey=1\r\n"));
    RunZel(root, work, 5);
    // The user settings were read and written back with the unknown line kept.
    std::string cfg;
    ASSERT_TRUE(ReadWholeFile((root / "GameData" / "System" / "config.txt").string(), cfg));
    EXPECT_NE(cfg.find("FPSLimit=20\r\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("MyKey=1\r\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("BGMVolume=255\r\n"), std::string::npos) << cfg;
    EXPECT_TRUE(fs::exists(root / "GameData" / "System" / "config.txt.bak"));
    // Every save of the settings leaves the file's text before it as the
    // copy, a save that changes nothing too.
    RunZel(root, work, 5);
    std::string again, copy;
    ASSERT_TRUE(ReadWholeFile((root / "GameData" / "System" / "config.txt").string(), again));
    ASSERT_TRUE(ReadWholeFile((root / "GameData" / "System" / "config.txt.bak").string(), copy));
    EXPECT_EQ(again, cfg);
    EXPECT_EQ(copy, cfg);
    fs::remove_all(work);
}

// A game an author writes in UTF-8 and packs with zelpack starts through its settings
// steps; the same game without Game.dat stops with the missing-settings message.
TEST(Startup, ZelpackGameStartsAndNeedsItsSettingsFile) {
    ASSERT_FALSE(std::string(ZELPACK_BIN).empty()) << "zelpack is not built";
    const fs::path work = WorkFolder("startup_zelpack");
    const fs::path src = work / "src", root = work / "game";
    fs::create_directories(src / "System" / "Etc");
    ASSERT_TRUE(AtomicWriteFile((src / "System" / "Etc" / "Game.dat").string(),
                                "GameTitle=小さなゲーム\r\nScreenWidth=320\r\nScreenHeight=240\r\n"
                                "ConfigStartupSkip=TRUE\r\n"));
    ASSERT_TRUE(AtomicWriteFile((src / "System" / "Etc" / "Message.txt").string(), "OK=はい\r\n"));
    ASSERT_TRUE(AtomicWriteFile((src / "StartUp.s").string(), "@@reset\r\n@@top\r\n\\wait,1000\r\n"));
    const fs::path pack = root / "GameData" / "data0.pack";

    ASSERT_TRUE(PackGame(src, root));
    RunResult r = RunZel(root, work, 5);
    EXPECT_EQ(r.status, 0) << r.err;
    // The settings steps ran: the user settings file now exists beside the packs.
    EXPECT_TRUE(fs::exists(root / "GameData" / "System" / "config.txt")) << r.err;

    fs::remove(src / "System" / "Etc" / "Game.dat");
    fs::remove(pack);
    ASSERT_TRUE(PackGame(src, root));
    r = RunZel(root, work, 5);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("設定に必要なデータがみつからないため起動できません。"), std::string::npos) << r.err;
    fs::remove_all(work);
}

// A game that minimizes itself with MinimizeSystemStop set pauses (no frame
// of the script runs, and nothing restores a headless window), but the run
// still ends after its frames instead of waiting for ever.
TEST(Startup, AMinimizedPausedGameStillEndsAHeadlessRun) {
    const fs::path work = WorkFolder("startup_minimized");
    const fs::path root =
        MakeGame(work, {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\nMinimizeSystemStop=1\r\n"},
                        {"StartUp.s",
                         "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,n\r\n\\gvar,sys,sy\r\n\\scp,sy\r\n\\cal,n=1\r\n"
                         "\\fm\r\n\\cal,n=2\r\n@@l\r\n\\cal,n=n+1\r\n\\wait,1\r\n\\jmp,@@l\r\n"}});
    const fs::path dump = work / "dump.txt";
    const int status = Shell("timeout 60 " + std::string(ZEL_BIN) + " --headless --frames 20 --dump-vars '" +
                             dump.string() + "' '" + root.string() + "' >/dev/null 2>&1");
    EXPECT_EQ(status, 0) << "the run did not end by itself";
    std::string vars;
    ASSERT_TRUE(ReadWholeFile(dump.string(), vars));
    EXPECT_EQ(DumpValue(vars, "n"), "1") << vars;  // paused from the minimize on
    fs::remove_all(work);
}

// A pack entry whose bytes no longer match its checksum stops the engine
// with the message table's CRCCHECKERROR once the read that met it returns:
// the script's file load does not go on as if the file were merely absent.
TEST(Startup, AGameFileThatFailsItsChecksumStopsTheEngine) {
    const fs::path work = WorkFolder("startup_checksum");
    const fs::path root =
        MakeGame(work, {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                        {"system\\etc\\Message.txt", "CRCCHECKERROR=damaged game data\r\nOK=OK\r\n"},
                        {"a.txt", "k=the quick brown fox\r\n"},
                        {"StartUp.s",
                         "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,file,f\r\n\\gvar,int,before,after\r\n"
                         "\\cal,before=1\r\n\\wait,200\r\n\\scp,f\r\n\\l,\"a.txt\"\r\n\\cal,after=1\r\n"
                         "\\wait,100000\r\n"}});
    // Damage one byte of the stored entry (it is stored as written).
    const std::string pack = (root / "GameData" / "data0.pack").string();
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(pack, bytes));
    const size_t at = bytes.find("quick brown");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'Q';
    ASSERT_TRUE(AtomicWriteFile(pack, bytes));
    const RunResult r = RunPacked(root, work, {.frames = 20, .step = 25});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("damaged game data"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("damaged game data"), r.err.rfind("damaged game data")) << "shown once: " << r.err;
    fs::remove_all(work);
}

// "$$$fileimport,PATH" reads a file from the disk: a path with folders,
// written with "/" or with "\\", and an absolute one.
TEST(Startup, AnImportedFileIsReadFromItsDiskPath) {
    const fs::path work = WorkFolder("startup_fileimport");
    fs::create_directories(work / "pics");
    // A 3 x 2 24-bit BMP.
    std::string bmp = "BM";
    auto le = [&bmp](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bmp += char(v >> (8 * i) & 0xFF);
    };
    le(78, 4), le(0, 4), le(54, 4), le(40, 4), le(3, 4), le(2, 4), le(1, 2), le(24, 2);
    le(0, 4), le(24, 4), le(0, 4), le(0, 4), le(0, 4), le(0, 4);
    bmp += std::string(24, '\x40');
    ASSERT_TRUE(AtomicWriteFile((work / "pics" / "h.bmp").string(), bmp));
    std::string dir = (work / "pics").string();
    std::string backslashed = dir;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,img,a,b\r\n\\gvar,int,w1,h1,w2\r\n"
        "\\scp,a\r\n\\l,\"$$$fileimport," +
        dir +
        "/h.bmp\"\r\n\\?wh\r\n"
        "\\cal,w1=ResultInt[0]\r\n\\cal,h1=ResultInt[1]\r\n"
        "\\scp,b\r\n\\l,\"$$$fileimport," +
        backslashed +
        "\\h.bmp\"\r\n\\?wh\r\n"
        "\\cal,w2=ResultInt[0]\r\n\\wait,100000\r\n";
    const fs::path root =
        MakeGame(work, {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"}, {"StartUp.s", script}});
    const RunResult r = RunPacked(root, work, {.frames = 5, .step = 25});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "w1"), "3");
    EXPECT_EQ(DumpValue(r.dump, "h1"), "2");
    EXPECT_EQ(DumpValue(r.dump, "w2"), "3");
    fs::remove_all(work);
}

// A headless frame lasts as long as the frame limit says at that frame: a
// game that lowers it to 10 a second gets 100 ms frames from then on.
TEST(Startup, AHeadlessFrameFollowsTheFrameLimitTheGameSets) {
    const fs::path work = WorkFolder("startup_fps");
    const fs::path root =
        MakeGame(work, {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                        {"StartUp.s",
                         "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,n,f\r\n\\scp,cfg\r\n\\fps,10\r\n\\?fps\r\n"
                         "\\cal,f=ResultInt[0]\r\n@@loop\r\n\\cal,n=n+1\r\n\\wait,100\r\n\\go,@@loop\r\n"}});
    const RunResult r = RunZel(root, work, 20);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "f"), "10");
    EXPECT_GE(std::stoi("0" + DumpValue(r.dump, "n")), 15) << "100 ms frames: about one wait a frame";
    fs::remove_all(work);
}

// A save folder that cannot be made (a file holds its name) stops the start:
// the game would run without ever saving.
TEST(Startup, AFileInPlaceOfTheSaveFolderStopsTheStart) {
    const fs::path work = WorkFolder("startup_savefile");
    const fs::path root = MakeGame(work, {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                                          {"StartUp.s", "@@reset\r\n\\go,@@top\r\n@@top\r\n\\wait,100000\r\n"}});
    ASSERT_TRUE(AtomicWriteFile((root / "SaveData").string(), "not a folder"));
    const RunResult r = RunZel(root, work, 5);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("save folder"), std::string::npos) << r.err;
    std::string kept;
    EXPECT_TRUE(ReadWholeFile((root / "SaveData").string(), kept));
    EXPECT_EQ(kept, "not a folder");
    fs::remove_all(work);
}

// The player's settings file is found in any case, and written back there.
TEST(Startup, TheSettingsFileIsFoundInAnyCase) {
    const fs::path work = WorkFolder("startup_configcase");
    const fs::path root = MakeGame(work, {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                                          {"StartUp.s",
                                           "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,n\r\n@@loop\r\n\\cal,n=n+1\r\n"
                                           "\\wait,100\r\n\\go,@@loop\r\n"}});
    fs::create_directories(root / "GameData" / "System");
    ASSERT_TRUE(AtomicWriteFile((root / "GameData" / "System" / "Config.txt").string(), "FPSLimit=10\r\n"));
    const RunResult r = RunZel(root, work, 20);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(std::stoi("0" + DumpValue(r.dump, "n")), 15) << "100 ms frames from the settings";
    EXPECT_FALSE(fs::exists(root / "GameData" / "System" / "config.txt")) << "no second file beside it";
    std::string text;
    ASSERT_TRUE(ReadWholeFile((root / "GameData" / "System" / "Config.txt").string(), text));
    EXPECT_NE(text.find("FPSLimit=10\r\n"), std::string::npos) << text;
    fs::remove_all(work);
}

// View mode (the player's "hide the windows") leaves out the fixed pass:
// every object on layer 1000 and above goes, those below stay.
TEST(Startup, ViewModeHidesTheObjectsOfTheFixedPass) {
    const fs::path work = WorkFolder("startup_view");
    const fs::path root = MakeGame(
        work, {{"system\\etc\\Game.dat",
                "GameTitle=t\r\nConfigStartupSkip=TRUE\r\nFPSLimit=40\r\nScreenWidth=320\r\nScreenHeight=240\r\n"},
               {"StartUp.s",
                "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,sys,s\r\n\\gvar,img,a,b\r\n"
                "\\scp,a\r\n\\fr,0,0,40,40,$FF00FF00\r\n\\p,100,100,5,0\r\n\\e\r\n"
                "\\scp,b\r\n\\fr,0,0,40,40,$FFFFFFFF\r\n\\p,100,180,1000,0\r\n\\e\r\n"
                "\\wait,200\r\n\\scp,s\r\n\\p,1\r\n\\wait,100000\r\n"}});
    const RunResult r =
        RunPacked(root, work, {.frames = 20, .step = 25, .shots = {{5, "normal.png"}, {16, "view.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.pngs.size(), 2u);
    Picture normal, view;
    std::string why;
    ASSERT_TRUE(DecodeRgbPng(r.pngs[0], normal, why)) << why;
    ASSERT_TRUE(DecodeRgbPng(r.pngs[1], view, why)) << why;
    EXPECT_EQ(normal.At(110, 110), 0x00FF00u);
    EXPECT_EQ(normal.At(110, 190), 0xFFFFFFu);
    EXPECT_EQ(view.At(110, 110), 0x00FF00u);
    EXPECT_NE(view.At(110, 190), 0xFFFFFFu) << "the layer-1000 object was drawn in View mode";
    fs::remove_all(work);
}

// Under the redraw-all flag a scene change dissolves in and then settles on
// the new picture exactly (it stopped two steps short of full colours).
TEST(Startup, ADissolveUnderTheRedrawAllFlagSettles) {
    const fs::path work = WorkFolder("startup_redrawall");
    const fs::path root = MakeGame(
        work, {{"system\\etc\\Game.dat",
                "GameTitle=t\r\nConfigStartupSkip=TRUE\r\nFPSLimit=40\r\nScreenWidth=320\r\nScreenHeight=240\r\n"},
               {"StartUp.s",
                "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,eff,e\r\n\\scp,e\r\n\\bg,$FFFF0000\r\n\\mb,1\r\n"
                "\\wait,200\r\n\\bg,$FF0000FF\r\n\\wait,100000\r\n"}});
    const RunResult r = RunPacked(root, work, {.frames = 45, .step = 25, .shots = {{12, "mid.png"}, {44, "end.png"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.pngs.size(), 2u);
    Picture mid, end;
    std::string why;
    ASSERT_TRUE(DecodeRgbPng(r.pngs[0], mid, why)) << why;
    ASSERT_TRUE(DecodeRgbPng(r.pngs[1], end, why)) << why;
    EXPECT_NE(mid.At(100, 100), 0x0000FFu) << "no dissolve";
    EXPECT_EQ(end.At(100, 100), 0x0000FFu);
    fs::remove_all(work);
}
