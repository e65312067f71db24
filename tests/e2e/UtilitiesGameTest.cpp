// The clipboard, standard-dialog and utility words end to end:
// tests/games/utilities puts a Shift-JIS text on the headless run's own
// clipboard and reads it back, moves a list's lines through it, asks a yes/no
// question the run's input answers no and another the dialog host answers
// yes, and runs the utility words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "E2eSupport.h"

using namespace zel::e2e;

namespace {

TEST(UtilitiesGame, ClipboardDialogAndUtilityWordsAnswerInTheDump) {
    const auto work = WorkFolder("utilities");
    const RunResult r = RunGame("utilities", work, {.frames = 5, .input = GameFile("utilities", "play.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"emptykind", "0"},  // nothing on the clipboard yet
        {"kind", "1"},       // text on it
        // 表示ソフトの説明: two trail bytes 0x5C come back as they went out.
        {"pasted", "\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67\x82\xCC\x90\xE0\x96\xBE"},
        {"joined", "\x96\x6B\x82\xCC\x8B\x75\\r\\nsouth river"},  // 北の丘, CR LF, south river
        {"lines", "2"},
        {"line0", "\x96\x6B\x82\xCC\x8B\x75"},
        {"line1", "south river"},
        {"pickind", "2"},  // a picture on the clipboard
        {"pictext", ""},
        {"stillpic", "2"},  // a missing picture leaves it
        {"textkind", "1"},  // a text takes its place
        {"answer", "0"},    // answered no by the run's input ("answer 0")
        {"answer2", "1"},   // then yes, the dialog host's own answer
        {"named", "1"},
        {"typedname", "\x95\x5C\x95\x5C"},  // 表表: the third name typed
        // No colour picker or file dialog headless: cancelled, the colour kept.
        {"picked", "0"},
        {"colour", "16744448"},
        {"colourtext", "$ff8000"},
        {"chosen", "0"},
        {"chosenfile", ""},
        {"crc", "11ED"},
        {"decoded", "abc"},
        {"name", "file"},
        {"folder", "dir.d\\\\"},  // the dump escapes the backslash
        {"fext", ""},             // the dot is in the folder part
        {"changed", "notes\\\\readme.bak"},
        {"sjisname", "\x83\x5C.txt"},  // ソ.txt: its 0x5C is no separator
        {"sjisfolder", "\x95\x5C\\\\"},
        {"exists", "1"},
        {"missing", "0"},
        {"copied", "1"},
        {"pack0", "1"},
        {"pack9", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(DumpValue(r.dump, c.name), c.value) << c.name;
    // A new identifier: 32 upper-case hexadecimal digits.
    const std::string id = DumpValue(r.dump, "ident");
    ASSERT_EQ(id.size(), 32u) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    EXPECT_GT(std::stoll(DumpValue(r.dump, "boot")), 0);
    // The built-in system information: the memory in whole megabytes.
    const std::string info = DumpValue(r.dump, "info");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.find_first_not_of("0123456789"), std::string::npos) << info;
    EXPECT_GT(std::stoll(info), 0);
    // The current folder is the game root, written with "\" and ending in one.
    const std::string cwd = DumpValue(r.dump, "cwd");
    ASSERT_GE(cwd.size(), 2u);
    EXPECT_EQ(cwd.substr(cwd.size() - 2), "\\\\") << cwd;  // one "\", escaped
    EXPECT_NE(cwd.find("game"), std::string::npos) << cwd;
    // "ptof" copied the game's script out byte for byte (as packed: Shift-JIS).
    std::ifstream copy(work / "game" / "copy.s", std::ios::binary);
    std::stringstream bytes;
    bytes << copy.rdbuf();
    EXPECT_NE(bytes.str().find("\\ptof,\"StartUp.s\",\"copy.s\""), std::string::npos);
    // The two refused names were told why, the byte limit first.
    const size_t limit = r.err.find("最大4文字(2バイト文字は2文字)までです。");
    const size_t brace = r.err.find("使用禁止文字が含まれています。");
    EXPECT_NE(limit, std::string::npos) << r.err;
    EXPECT_NE(brace, std::string::npos) << r.err;
    EXPECT_LT(limit, brace);
    // "exct" opened the copy once the dialog host agreed (a headless run
    // only says so); a path outside the game root is never offered.
    EXPECT_NE(r.err.find("zel: would open ./copy.s"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("elsewhere"), std::string::npos) << r.err;
    std::filesystem::remove_all(work);
}

// The demo's title copies the story's first line when C is pressed (and
// only then) while it waits for a button.
TEST(UtilitiesGame, TheDemoTitleCopiesALineOnTheCKey) {
    const auto work = WorkFolder("democlip");
    std::filesystem::copy(std::filesystem::path(ZEL_DEMO_DIR), work / "demo", std::filesystem::copy_options::recursive);
    { std::ofstream(work / "c.txt") << "60 key 67\n"; }
    const RunResult pressed = RunPacked(
        work / "demo", work, {.frames = 80, .step = 20, .input = (work / "c.txt").string(), .extra = "--trace"});
    ASSERT_EQ(pressed.status, 0) << pressed.err;
    EXPECT_NE(pressed.out.find("\\ct,\""), std::string::npos);
    const RunResult idle = RunPacked(work / "demo", work, {.frames = 80, .step = 20, .extra = "--trace"});
    ASSERT_EQ(idle.status, 0) << idle.err;
    EXPECT_NE(idle.out.find("@@titlewait"), std::string::npos);
    EXPECT_EQ(idle.out.find("\\ct,\""), std::string::npos);
    std::filesystem::remove_all(work);
}

}  // namespace
