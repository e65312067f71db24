// A headless play-through saves, plays on and loads the save again: its dump
// and screen at the end equal those of a run stopped just after the save.
// tests/games/save is packed and run twice in fresh game roots.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;

using namespace zel::e2e;

namespace {

// Runs tests/games/save for FRAMES frames in a game root of its own
// (WORK/TAG/game) and takes the screen of the last frame.
RunResult Play(const fs::path& work, const std::string& tag, int frames) {
    return RunGame("save", work / tag, {.frames = frames, .step = 100, .shots = {{frames, tag + ".png"}}});
}

// The dump without the system store, which outlives any one game.
std::string GameVariables(const std::string& dump) {
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("1\t", 0) != 0) out += line + "\n";
    return out;
}

TEST(SaveGame, LoadingBringsBackTheMomentOfTheSave) {
    ASSERT_TRUE(std::string(ZELPACK_BIN).size() > 0) << "zelpack is not built";
    const fs::path work = WorkFolder("savegame");
    // Saved at frame 4; the game stays still until frame 14.
    const RunResult atSave = Play(work, "at_save", 8);
    ASSERT_EQ(atSave.status, 0) << atSave.err;
    ASSERT_TRUE(fs::exists(work / "at_save" / "game" / "SaveData" / "slot.svd"));
    // Plays on from frame 14 (red, camera back, other values) and loads at about frame 19.
    const RunResult loaded = Play(work, "loaded", 40);
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.dump.find("1\tloaded\tint\t1\t1\n"), std::string::npos) << loaded.dump;

    EXPECT_NE(atSave.dump.find("2\ttxt\tstr\t1\tbefore the save\n"), std::string::npos) << atSave.dump;
    EXPECT_EQ(GameVariables(loaded.dump), GameVariables(atSave.dump));
    Picture a, b;
    std::string why;
    ASSERT_TRUE(DecodeRgbPng(atSave.pngs[0], a, why)) << why;
    ASSERT_TRUE(DecodeRgbPng(loaded.pngs[0], b, why)) << why;
    EXPECT_EQ(a.At(160, 120), 0x336699u);
    EXPECT_TRUE(a.pixels == b.pixels) << std::hex << b.At(160, 120);
    // Saving wrote the system data and its copy beside the save.
    EXPECT_TRUE(fs::exists(work / "loaded" / "game" / "SaveData" / "SystemData.dat"));
    EXPECT_TRUE(fs::exists(work / "loaded" / "game" / "SaveData" / "SystemData.dat.bak"));
    fs::remove_all(work);
}

// A save the disk refuses (its folder is not there) answers 0 and the game
// goes on; a save whose header reads but whose body does not loads nothing
// and answers 0 too.
TEST(SaveGame, AFailedSaveOrLoadAnswersZeroAndTheGamePlaysOn) {
    const auto work = WorkFolder("save_fail");
    const fs::path root = work / "game";
    fs::remove_all(root);
    std::string err;
    ASSERT_TRUE(PackTexts(root,
                          {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                           {"StartUp.s",
                            "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,saved,after,good,loaded,later\r\n"
                            "\\scp,dat\r\n\\s,\"nodir\\\\a.svd\"\r\n\\cal,saved=ResultInt[0]+10\r\n"
                            "\\wait,100\r\n\\cal,after=5\r\n"
                            "\\scp,dat\r\n\\s,\"b.svd\"\r\n\\cal,good=ResultInt[0]\r\n"
                            "\\wait,100\r\n@@cut\r\n\\scp,dat\r\n\\l,\"c.svd\"\r\n\\wait,100\r\n"
                            "\\cal,loaded=ResultInt[0]+20\r\n\\cal,later=1\r\n\\wait,100000\r\n"}},
                          &err))
        << err;
    // c.svd: b.svd cut short after its header, written before the game loads it.
    RunResult r = RunPacked(root, work, {.frames = 4, .step = 100});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "saved"), "10");
    EXPECT_EQ(DumpValue(r.dump, "after"), "5");
    EXPECT_EQ(DumpValue(r.dump, "good"), "1");
    std::string bytes;
    ASSERT_TRUE(zel::ReadWholeFile((root / "SaveData" / "b.svd").string(), bytes));
    ASSERT_TRUE(zel::AtomicWriteFile((root / "SaveData" / "c.svd").string(), bytes.substr(0, bytes.size() * 2 / 3)));
    r = RunPacked(root, work, {.frames = 12, .step = 100});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "later"), "1");
    EXPECT_EQ(DumpValue(r.dump, "loaded"), "20") << "the load failed";
    fs::remove_all(work);
}

}  // namespace
