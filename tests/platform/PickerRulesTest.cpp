/*
 * Tests the picker rules and the scripted dialog host built on them. ParseFileFilter and
 * MatchFilePattern read Shift-JIS filter texts and match names without regard to case.
 * FileDialogStart, FileDialogTarget and CheckFileAnswer carry a script's folder and the player's
 * answer to a checked path under the writable folder, handed back in Shift-JIS with backslashes.
 * ParseColourAnswer and the font helpers read typed answers. TScriptedDialogHost joins these,
 * taking queued texts and answers and logging each dialog it shows.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/Sjis.h"
#include "platform/Dialogs.h"
#include "platform/PickerRules.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// A folder of a few files, removed again at the end.
struct TTempFolder {
    fs::path dir = fs::temp_directory_path() / ("zel_pickers_" + std::to_string(::getpid()));
    TTempFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        for (const char* name : {"a.txt", "b.PNG", "sub/c.txt"}) std::ofstream(dir / name) << "x";
    }
    ~TTempFolder() { fs::remove_all(dir); }
};

TEST(PickerRules, FiltersReadAsScriptsWriteThem) {
    const std::vector<TFileFilter> f = ParseFileFilter(Sj("テキスト|*.txt;*.log|すべて|*.*"));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, Sj("テキスト"));
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.*"}));
    // No filter, or a description without patterns: everything.
    for (const char* text : {"", "Text", "Text|"}) {
        const std::vector<TFileFilter> all = ParseFileFilter(text);
        ASSERT_EQ(all.size(), 1u) << text;
        EXPECT_TRUE(MatchFileFilter("no_dot", all[0])) << text;
    }
    // A trail byte 0x7C (as in ポ 83 7C) does not split the text.
    const std::vector<TFileFilter> sjis = ParseFileFilter(Sj("ポ|*.s"));
    ASSERT_EQ(sjis.size(), 1u);
    EXPECT_EQ(sjis[0].description, Sj("ポ"));
}

TEST(PickerRules, PatternsMatchWithoutRegardToCase) {
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"save01.TXT", "*.txt", true},
        {"save01.txt.bak", "*.txt", false},
        {"readme", "*.*", true},
        {"a1.s", "a?.s", true},
        {"a12.s", "a?.s", false},
        {"x.txt", "*x*.t*", true},
        {"", "*", true},
        {"abc", "a*c*d", false},
    };
    // Traced: "*x*.t*" on "x.txt" lets the first star take nothing, matches x and ".t", and the
    // last star takes "xt". "a*c*d" fails on "abc" because no d follows the c. "*" matches ""
    // since a star may take nothing.
    for (const Case& c : cases) EXPECT_EQ(MatchFilePattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(PickerRules, ColourAnswers) {
    struct Case {
        const char* text;
        std::optional<uint32_t> colour;
    } cases[] = {
        {"$ff8000", 0xFF8000u},
        {"#0A0b0C", 0x0A0B0Cu},
        {"$f", 0xFu},
        {" 255, 0 ,16", 0xFF0010u},
        {"$1234567", {}},
        {"$", {}},
        {"$xyz", {}},
        {"256,0,0", {}},
        {"1,2", {}},
        {"-1,0,0", {}},
        {"red", {}},
    };
    // $ or # starts one to six hex digits, so "$f" is 0x00000F and seven digits are refused.
    // Otherwise exactly three decimals from 0 to 255, spaces allowed, are red, green and blue: "
    // 255, 0 ,16" gives 0xFF0010.
    for (const Case& c : cases) EXPECT_EQ(ParseColourAnswer(c.text), c.colour) << c.text;
}

TEST(PickerRules, FileDialogsStartInsideTheWritableFolder) {
    TTempFolder t;
    const std::string home = fs::canonical(t.dir).string();
    struct Case {
        const char* folder;
        std::string start;
    } cases[] = {
        {"", home},
        {"sub", home + "/sub"},
        {"SUB\\..\\..", home},  // climbs out: home
        {"missing", home},
        {"/", "/"},  // a folder the script names in full is where the player starts
    };
    // Relative folders are read under home with backslashes as separators. One that leaves home or
    // is missing falls back to home, while an absolute folder is kept as given.
    for (const Case& c : cases) {
        TFileRequest r;
        r.folder = c.folder;
        EXPECT_EQ(FileDialogStart(r, t.dir.string()), c.start) << c.folder;
    }
}

TEST(PickerRules, AnswersAreShiftJisPathsAndSaveNamesGetTheExtension) {
    TTempFolder t;
    const std::string home = fs::canonical(t.dir).string();
    TFileRequest save;
    save.save = true;
    save.extension = ".txt";
    // Save names without an extension get ".txt", and "notes.log" keeps its own. "sub\\x" shows
    // that backslashes name folders here too. An open request adds no extension.
    EXPECT_EQ(FileDialogTarget(save, home, "notes"), home + "/notes.txt");
    EXPECT_EQ(FileDialogTarget(save, home, "notes.log"), home + "/notes.log");
    EXPECT_EQ(FileDialogTarget(save, home, "sub\\x"), home + "/sub/x.txt");
    TFileRequest open;
    open.extension = "txt";
    EXPECT_EQ(FileDialogTarget(open, home, "notes"), home + "/notes");

    std::string sjis;
    // An empty return means the answer is accepted. sjis then holds the path with each '/' turned
    // into '\\', as the loop below builds it.
    EXPECT_EQ(CheckFileAnswer(open, home + "/a.txt", sjis), "");
    std::string expected = home + "\\a.txt";
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(sjis, expected);
    // Open wants an existing file; neither takes a folder; save wants its folder.
    EXPECT_NE(CheckFileAnswer(open, home + "/missing.txt", sjis), "");
    // A refusal clears sjis, so no path from an earlier call remains.
    EXPECT_EQ(sjis, "");
    EXPECT_NE(CheckFileAnswer(open, home + "/sub", sjis), "");
    EXPECT_NE(CheckFileAnswer(save, home + "/sub", sjis), "");
    EXPECT_EQ(CheckFileAnswer(save, home + "/new.txt", sjis), "");
    EXPECT_NE(CheckFileAnswer(save, home + "/nowhere/new.txt", sjis), "");
    // A name Shift-JIS cannot hold is refused, never garbled.
    std::ofstream(t.dir / "\xF0\x9F\x98\x80.txt") << "x";
    EXPECT_NE(CheckFileAnswer(open, home + "/\xF0\x9F\x98\x80.txt", sjis), "");
    EXPECT_EQ(sjis, "");
    // Japanese names come back in Shift-JIS, a 0x5C trail byte untouched.
    std::ofstream(t.dir / "表.txt") << "x";
    EXPECT_EQ(CheckFileAnswer(open, home + "/表.txt", sjis), "");
    // The last seven bytes are the backslash, the two bytes of 表 and ".txt".
    EXPECT_EQ(sjis.substr(sjis.size() - 7), Sj("\\表.txt"));
}

TEST(PickerRules, FontRequestsAndAnswers) {
    TFontRequest r;
    // The second argument is the OK text, and the last four are the starting face, size, bold and
    // italic. Size 200 is clamped to kFontSizeMax, which prints as "72", and "x" reads as not
    // italic.
    r.arguments = {Sj("フォント"), "Use", "Back", Sj("ＭＳ 明朝"), "200", "1", "x"};
    EXPECT_EQ(FontDialogTexts(r).ok, "Use");
    const TFontChoice start = InitialFont(r);
    EXPECT_EQ(start.face, Sj("ＭＳ 明朝"));
    EXPECT_EQ(start.size, kFontSizeMax);
    EXPECT_TRUE(start.bold);
    EXPECT_FALSE(start.italic);
    EXPECT_EQ(FontValues(start), (std::vector<std::string>{Sj("ＭＳ 明朝"), "72", "1", "0"}));
    // Two fields set the face and size; bold and italic carry over from start.
    const std::optional<TFontChoice> a = ParseFontAnswer("IPAGothic, 24", start);
    ASSERT_TRUE(a);
    EXPECT_EQ(FontValues(*a), (std::vector<std::string>{"IPAGothic", "24", "1", "0"}));
    for (const char* bad : {"", ",12", "A,5", "A,12,2", "A,12,0,0,0", "\xF0\x9F\x98\x80"})
        EXPECT_FALSE(ParseFontAnswer(bad, start)) << bad;
}

// The headless host answers the pickers from its queued texts, shows
// refusals as messages and records what it showed.
TEST(ScriptedDialogHost, PickersTakeQueuedTexts) {
    TTempFolder t;
    TScriptedDialogHost host;
    host.SetFileHome(t.dir.string());
    // "green" is refused, so the host shows a message and takes the next text. The history below
    // logs that as one message, not as a second colour dialog.
    host.QueueText("green");
    host.QueueText("0,128,0");
    uint32_t colour = 0x123456;
    EXPECT_EQ(host.PickColour(colour), 1);
    EXPECT_EQ(colour, 0x008000u);

    TFileRequest open;
    open.folder = "sub";
    host.QueueText("c.txt");
    std::string file;
    EXPECT_EQ(host.ChooseFile(open, file), 1);
    EXPECT_EQ(file.substr(file.size() - 10), "\\sub\\c.txt");

    TFontRequest font;
    font.arguments = {"", "", "", "A", "12", "0", "0"};
    host.QueueText("B,20,0,1");
    std::vector<std::string> values;
    EXPECT_EQ(host.ChooseFont(font, values), 1);
    EXPECT_EQ(values, (std::vector<std::string>{"B", "20", "0", "1"}));

    // Nothing queued: cancelled; a queued answer 1 takes what the picker starts with.
    EXPECT_EQ(host.PickColour(colour), 0);
    host.QueueAnswer(1);
    EXPECT_EQ(host.ChooseFont(font, values), 1);
    EXPECT_EQ(values[0], "A");
    host.QueueAnswer(0);
    EXPECT_EQ(host.ChooseFile(open, file), 0);

    // A save over a file that exists asks; "no" takes the next name.
    TFileRequest save;
    save.save = true;
    save.extension = "txt";
    // "a" becomes a.txt, which exists, so the host confirms, and the queued 0 says no before
    // "fresh" is read. Texts and answers are therefore taken from separate queues.
    host.QueueText("a");
    host.QueueText("fresh");
    host.QueueAnswer(0);
    EXPECT_EQ(host.ChooseFile(save, file), 1);
    EXPECT_EQ(file.substr(file.size() - 10), "\\fresh.txt");

    std::vector<std::string> kinds;
    for (const auto& s : host.History()) kinds.push_back(s.kind);
    // The save that asked logs one file entry and then its confirm, though it took two names.
    EXPECT_EQ(kinds, (std::vector<std::string>{"colour", "message", "file", "font", "colour", "font", "file", "file",
                                               "confirm"}));
}

}  // namespace
}  // namespace zel
