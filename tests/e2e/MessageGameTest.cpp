// A game that types a message: tests/games/messages is packed with zelpack
// and run headless with a replayed click. The window types one character a
// frame into a text area at (10, 10) of 256 x 70 (two lines of six 32-pixel
// characters); the screenshots must show the text growing, the full page,
// and the page scrolled by the click with the rest typed; the dump must
// hold the window's state while the page was full (2) and after the click.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

// Bright pixels in the cell of character k of line j.
int Ink(const Picture& p, int k, int j) {
    int n = 0;
    for (int y = 10 + 32 * j; y < 10 + 32 * j + 32 && y < p.height; ++y)
        for (int x = 10 + 32 * k; x < 10 + 32 * k + 32; ++x) n += (p.At(x, y) & 0xFF) > 0x80;
    return n;
}

bool SameCells(const Picture& a, int ja, const Picture& b, int jb) {
    for (int y = 0; y < 32; ++y)
        for (int x = 10; x < 10 + 6 * 32; ++x)
            if (a.At(x, 10 + 32 * ja + y) != b.At(x, 10 + 32 * jb + y)) return false;
    return true;
}

// Packs a 320 x 240 game at 10 frames a second around a start-up script and
// runs it headless for one second (ten frames).
RunResult RunMessageScript(const fs::path& root, const std::string& script) {
    std::string err;
    if (!PackTexts(root,
                   {{"system\\etc\\game.dat",
                     "ScreenWidth=320\r\nScreenHeight=240\r\nFPSLimit=10\r\nConfigStartupSkip=TRUE\r\n"},
                    {"system\\etc\\message.txt", "OK=OK\r\n"},
                    {"startup.s", script}},
                   &err)) {
        RunResult r;
        r.status = -1;
        r.err = "packing failed: " + err;
        return r;
    }
    return RunPacked(root, root, RunOptions{.frames = 10, .step = 100});
}

TEST(MessageGame, TypesAMessageAndTurnsThePageOnAClick) {
    const fs::path work = WorkFolder("messages");
    // 100 ms a frame, one character a frame from frame 2 (the "[spd,100]"
    // before the text sets the pace of its first character too); the
    // script's 16th look finds the page full, and the click of frame 20
    // turns it.
    const int frames[] = {5, 9, 19, 30};
    RunOptions o{.frames = 30, .step = 100, .input = GameFile("messages", "play.txt")};
    for (int f : frames) o.shots.emplace_back(f, "s" + std::to_string(f) + ".png");
    const RunResult r = RunGame("messages", work, o);
    ASSERT_EQ(r.status, 0) << r.err;

    Picture shot[4];
    for (int i = 0; i < 4; ++i) {
        std::string why;
        ASSERT_FALSE(r.pngs[size_t(i)].empty());
        ASSERT_TRUE(DecodeRgbPng(r.pngs[size_t(i)], shot[i], why)) << why;
        ASSERT_EQ(shot[i].width, 320);
    }
    // Growing: four characters at frame 5; at frame 9 the first line and one
    // more (the step that wraps the line types nothing).
    for (int k = 0; k < 4; ++k) EXPECT_GT(Ink(shot[0], k, 0), 10) << k;
    EXPECT_EQ(Ink(shot[0], 4, 0), 0);
    EXPECT_GT(Ink(shot[1], 5, 0), 10);
    EXPECT_GT(Ink(shot[1], 0, 1), 10);
    EXPECT_EQ(Ink(shot[1], 1, 1), 0);
    // The full page: two lines of six, nothing below them.
    for (int k = 0; k < 6; ++k) EXPECT_GT(Ink(shot[2], k, 1), 10) << k;
    EXPECT_EQ(Ink(shot[2], 0, 2), 0);
    // After the click the second line is the first and the rest follows it.
    EXPECT_TRUE(SameCells(shot[2], 1, shot[3], 0));
    for (int k = 0; k < 3; ++k) EXPECT_GT(Ink(shot[3], k, 1), 10) << k;
    EXPECT_EQ(Ink(shot[3], 3, 1), 0);

    const std::string& vars = r.dump;
    ASSERT_FALSE(vars.empty());  // the dump was written
    for (const char* line : {"2\tbefore\tint\t1\t2\n", "2\tafter\tint\t1\t0\n", "2\tpenBefore\tint\t1\t64\n",
                             "2\tpenAfter\tint\t1\t32\n", "2\tfullFrame\tint\t1\t16\n"})
        EXPECT_NE(vars.find(line), std::string::npos) << line << vars.substr(vars.find("2\tbefore"));
    fs::remove_all(work);
}

// A window that scrolls a full page at once ("\as,1"): the third line starts
// with an opening quote at the foot of the page, so the page scrolls to make
// room for it. The rest of the text is typed after the scroll (the window
// is idle, the pen on the scrolled line after two characters) instead of
// the page scrolling again at every step and the text stopping there.
TEST(MessageGame, AQuoteAfterAPageScrolledAtOnceIsTyped) {
    const fs::path root = WorkFolder("message_quote_scroll");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,msg,mes\r\n\\gvar,rep,lines\r\n\\gvar,int,state,penX,penY\r\n"
        "\\scp,mes\r\n\\ts,10,10,266,80\r\n\\as,1\r\n\\e\r\n"
        "\\scp,lines\r\n\\et,{\\scp,mes\\t,}\r\n"
        "[spd,0]あいうえおかきくけこさし[n]「す\r\n"
        "@@look\r\n\\scp,mes\r\n\\?mc\r\n\\cal,state=ResultInt[0]\r\n"
        "\\?tp\r\n\\cal,penX=ResultInt[0],penY=ResultInt[1]\r\n\\wait,100\r\n\\jmp,@@look\r\n";
    const RunResult r = RunMessageScript(root, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "state"), "0") << r.dump;
    EXPECT_EQ(DumpValue(r.dump, "penX"), "64") << r.dump;
    EXPECT_EQ(DumpValue(r.dump, "penY"), "32") << r.dump;
    fs::remove_all(root);
}

// A pitch that outweighs the character's height ("[pi,0,-40]" with 32-pixel
// characters) made the scroll that follows a line break past the foot of the
// page ("[n,60]") move the page away from the area at every step, or stop at
// a page-full wait that each click only made worse: the text never ended and
// the script waited on the window for ever. The text ends (the lines past the
// page drawn clipped), in scroll mode and in page mode.
TEST(MessageGame, APitchThatOutweighsTheHeightStillLetsTheTextEnd) {
    for (const char* mode : {"\\as,1\r\n", ""}) {
        SCOPED_TRACE(*mode ? "scroll mode" : "page mode");
        const fs::path root = WorkFolder("message_negative_pitch");
        const std::string script =
            std::string(
                "@@reset\r\n\\go,@@top\r\n@@top\r\n"
                "\\gvar,msg,mes\r\n\\gvar,rep,lines\r\n\\gvar,int,state\r\n"
                "\\scp,mes\r\n\\ts,10,10,266,80\r\n") +
            mode +
            "\\e\r\n"
            "\\scp,lines\r\n\\et,{\\scp,mes\\t,}\r\n"
            "[spd,0][pi,0,-40]あいうえお[n,60]かきくけこ[n,60]さしすせそ\r\n"
            "@@look\r\n\\scp,mes\r\n\\?mc\r\n\\cal,state=ResultInt[0]\r\n\\wait,100\r\n\\jmp,@@look\r\n";
        const RunResult r = RunMessageScript(root, script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(DumpValue(r.dump, "state"), "0") << r.dump;
        fs::remove_all(root);
    }
}

// A line of text keeps its commas and the blanks after them: "ab, cd" is six
// half-width characters (the pen at 6 x 16), where the fields joined again
// gave five ("ab,cd").
TEST(MessageGame, ALineOfTextKeepsItsCommasAndBlanks) {
    const fs::path root = WorkFolder("message_commas");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,msg,mes\r\n\\gvar,rep,lines\r\n\\gvar,int,state,penX\r\n"
        "\\scp,mes\r\n\\ts,0,0,600,100\r\n\\e\r\n"
        "\\scp,lines\r\n\\et,{\\scp,mes\\t,}\r\n"
        "[spd,0]ab, cd\r\n"
        "@@look\r\n\\scp,mes\r\n\\?mc\r\n\\cal,state=ResultInt[0]\r\n"
        "\\?tp\r\n\\cal,penX=ResultInt[0]\r\n\\wait,100\r\n\\jmp,@@look\r\n";
    const RunResult r = RunMessageScript(root, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "state"), "0") << r.dump;
    EXPECT_EQ(DumpValue(r.dump, "penX"), "96") << r.dump;
    fs::remove_all(root);
}

// "o" of a value that is no number or text adds empty text, which still
// shows the hidden window and starts it typing.
TEST(MessageGame, OutputOfAnObjectValueStillShowsTheWindow) {
    const fs::path root = WorkFolder("message_o_nil");
    const std::string script =
        "@@reset\r\n\\go,@@top\r\n@@top\r\n"
        "\\gvar,msg,mes\r\n\\gvar,int,before,shown\r\n"
        "\\scp,mes\r\n\\ts,0,0,600,100\r\n\\?e\r\n\\cal,before=ResultInt[0]\r\n"
        "\\o,NIL\r\n\\?e\r\n\\cal,shown=ResultInt[0]\r\n\\wait,100000\r\n";
    const RunResult r = RunMessageScript(root, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DumpValue(r.dump, "before"), "0") << r.dump;
    EXPECT_EQ(DumpValue(r.dump, "shown"), "1") << r.dump;
    fs::remove_all(root);
}

}  // namespace
