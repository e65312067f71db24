// Script words as a game sees them, each in a small game made here and run
// headless: what the dump holds afterwards, and that nothing stopped the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "E2eSupport.h"
#include "base/AtomicFile.h"

namespace fs = std::filesystem;
using namespace zel::e2e;

namespace {

// One scripted case: its script is appended after "@@top" in StartUp.s, run for a number of
// headless frames, and judged by variable values read back from the dump.
struct WordCase {
    const char* what;
    std::string script;  // after "@@top"
    // Frame count for the run; with the step of 100 set below, 3 frames cover about 300 ms of game
    // time.
    int frames;
    // Only the listed variables are checked, each compared as the text DumpValue returns; any
    // other variable in the dump is ignored.
    std::vector<std::pair<std::string, std::string>> want;  // variable, value
    // Written to a file and passed as the run's input only when non-empty, so cases without clicks
    // or keys replay nothing.
    std::string input;                                      // --input lines ("" for none)
};

TEST(ScriptWordsGame, WordsAnswerAsTheGameExpects) {
    // Every case is packed with the same support files below, so any script may load a.txt, the
    // broken pictures or the SysStartUp.s labels it needs.
    const std::vector<WordCase> cases = {
        {"fobj evaluates its field: a text or a variable holding the name finds the object",
         "\\gvar,str,s1,s2,nm\r\n\\gvar,img,bg1\r\n\\fobj,\"bg1\"\r\n\\cal,s1=ResultObj[0]\r\n"
         "\\cal,nm=\"bg1\"\r\n\\fobj,nm\r\n\\cal,s2=ResultObj[0]\r\n",
         3,
         {{"s1", "0_bg1,0"}, {"s2", "0_bg1,0"}},
         ""},
        {"run limits the segments of the frame it is given in",
         "\\gvar,sys,sy\r\n\\gvar,int,n\r\n\\scp,sy\r\n\\run,3\r\n@@l\r\n\\cal,n=n+1\r\n\\jmp,@@l\r\n",
         5,
         {{"n", "4"}},
         ""},
        {"a file's keys match in any case",
         "\\gvar,file,f\r\n\\gvar,str,s\r\n\\scp,f\r\n\\l,\"a.txt\"\r\n\\g,\"name\"\r\n\\cal,s=ResultStr[0]\r\n",
         3,
         {{"s", "Alice"}},
         ""},
        {"a list's aa at the line count does nothing",
         "\\gvar,list,L\r\n\\gvar,int,c\r\n\\scp,L\r\n\\a,\"a\"\r\n\\aa,1,\"z\"\r\n\\?c\r\n\\cal,c=ResultInt[0]\r\n",
         3,
         {{"c", "1"}},
         ""},
        {"a sound object outside the channels does nothing, l too",
         "\\gvar,snd,xs[20]\r\n\\gvar,int,ok\r\n\\scp,xs[18]\r\n\\l,\"music.ogg\"\r\n\\cal,ok=1\r\n",
         3,
         {{"ok", "1"}},
         ""},
        {"a dialog takes no frame time from the wait after it",
         "\\gvar,dlgs,ds\r\n\\gvar,int,x\r\n\\scp,ds\r\n\\d2,\"\",\"\",\"a\",\"b\"\r\n\\wait,300\r\n\\cal,x=1\r\n",
         4,
         {{"x", "1"}},
         ""},
        {"the click that closed a dialog does not reach the script after it",
         "\\gvar,inp,ip\r\n\\gvar,dlgs,ds\r\n\\gvar,int,k0,k1\r\n@@poll\r\n\\scp,ip\r\n\\k,65537\r\n"
         "\\if,ResultInt[0]==1 \\jmp,@@got \\fi\r\n\\wait,50\r\n\\jmp,@@poll\r\n@@got\r\n\\cal,k0=1\r\n"
         "\\scp,ds\r\n\\d1,\"x\",\"\",\"OK\"\r\n\\scp,ip\r\n\\k,65537\r\n\\cal,k1=ResultInt[0]+10\r\n",
         10,
         {{"k0", "1"}, {"k1", "10"}},
         "5 click 100 100\n"},
        {"a picture that decodes to nothing (wrong magic, unknown kind, a JPEG refused) loads empty, no error",
         "\\gvar,img,pa,pb,pc\r\n\\gvar,int,w,h,gf,ok\r\n\\scp,pa\r\n\\l,\"bad.argb\"\r\n\\p,10,10,10,0\r\n"
         "\\?wh,0\r\n\\cal,w=ResultInt[0]+1,h=ResultInt[1]+1\r\n\\gf\r\n\\cal,gf=ResultInt[0]\r\n"
         "\\scp,pb\r\n\\l,\"kind5.argb\"\r\n\\p,20,20,20,0\r\n\\scp,pc\r\n\\l,\"bad.jpg\"\r\n\\p,0,0,5,0\r\n"
         "\\wait,200\r\n\\cal,ok=1\r\n",
         5,
         {{"w", "1"}, {"h", "1"}, {"gf", "1"}, {"ok", "1"}},
         ""},
        {"a system script that starts and ends leaves the game's keys bound: its clicks still end the wait",
         "\\gvar,int,f,clicked\r\n\\scp,skey\r\n\\a,65537,click\r\n\\scp,sys\r\n\\m,@@menu\r\n\\cal,f=0\r\n"
         "\\wait,1\r\n@@loop\r\n\\cal,f=f+1\r\n\\clk,1000000\r\n"
         "\\if,ResultClkInt>0 \\cal,clicked=clicked+1 \\fi\r\n\\jmp,@@loop\r\n",
         30,
         {{"f", "3"}, {"clicked", "2"}},
         "10 click 10 10\n15 click 10 10\n"},
        {"a game saved under a label longer than a save keeps comes back there",
         "\\svar,int,loaded,done\r\n\\jmp,@@" + std::string(140, 'x') + "\r\n@@" + std::string(140, 'x') +
             "\r\n\\if,loaded==0 \\scp,dat \\s,\"slot.svd\" \\fi\r\n"
             "\\if,loaded==0 \\cal,loaded=1 \\scp,dat \\l,\"slot.svd\" \\fi\r\n\\cal,done=done+1\r\n",
         6,
         {{"loaded", "1"}, {"done", "1"}},
         ""},
        {"an action word written bare binds the action even where a variable has its name (log)",
         "\\svar,str,trail\r\n\\scp,sys\r\n\\lk,0\r\n\\scp,skey\r\n\\a,76,log,@@logkey,0\r\n",
         20,
         {{"trail", "l"}},
         "12 key 76\n"},
    };
    // One work folder serves all cases; the game root and input file inside it are rebuilt or
    // overwritten per case.
    const fs::path work = WorkFolder("script_words");
    for (const WordCase& c : cases) {
        // Labels every failure inside this iteration with the case's description, since all cases
        // share one test body.
        SCOPED_TRACE(c.what);
        const fs::path root = work / "game";
        // Clears the previous case's game, including any save it wrote, so no case sees another's
        // files.
        fs::remove_all(root);
        std::string err;
        // kind5.argb is built with an explicit length of 17 so its embedded zero bytes are kept; a
        // plain literal conversion would stop at the first zero. StartUp.s jumps from @@reset to
        // @@top, runs the case script, then waits 100000 ms so the script never runs off its end
        // before the frames are used up.
        ASSERT_TRUE(PackTexts(root,
                              {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                               {"a.txt", "Name=Alice\r\n"},
                               {"bad.argb", "not a picture at all, and longer than a header"},
                               {"kind5.argb", std::string("ARGBSaveData1\0\0\0\x05", 17) + std::string(8, '\0')},
                               {"bad.jpg", "JFIF but not a JPEG"},
                               {"SysStartUp.s",
                                "@@reset\r\n@@top\r\n@@menu\r\n\\thrd,0,\r\n@@logkey\r\n"
                                "\\cal,trail=trail+\"l\"\r\n\\thrd,0,\r\n"},
                               {"StartUp.s", "@@reset\r\n\\go,@@top\r\n@@top\r\n" + c.script + "\\wait,100000\r\n"}},
                              &err))
            << err;
        // Each frame advances 100 ms of game time.
        RunOptions o{.frames = c.frames, .step = 100};
        if (!c.input.empty()) {
            o.input = (work / "input.txt").string();
            // The input file is overwritten for each case that has input; a failed write stops
            // this test.
            ASSERT_TRUE(zel::AtomicWriteFile(o.input, c.input));
        }
        // The run's status, stderr text and variable dump come back together.
        const RunResult r = RunPacked(root, work, o);
        // A status of 0 is what shows that nothing stopped the run.
        EXPECT_EQ(r.status, 0) << r.err;
        // The variable name is streamed into the message so a failure shows which expected value
        // differs.
        for (const auto& [name, value] : c.want) EXPECT_EQ(DumpValue(r.dump, name), value) << name;
    }
    // HasFailure spans all cases, so the work folder is kept for inspection if any case failed.
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

// A save that cannot be read answers 0; a game whose message table has no
// text for the failure shows (and prints) nothing about it.
TEST(ScriptWordsGame, AnUnreadableSaveAnswersZeroAndAGameWithoutItsTextSaysNothing) {
    const fs::path work = WorkFolder("script_words_badsave");
    const fs::path root = work / "game";
    std::string err;
    ASSERT_TRUE(PackTexts(root,
                          {{"system\\etc\\Game.dat", "GameTitle=t\r\nConfigStartupSkip=TRUE\r\n"},
                           {"StartUp.s",
                            "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,r,after\r\n\\cal,r=5\r\n"
                            "\\scp,dat\r\n\\l,\"bad.svd\"\r\n\\cal,r=ResultInt[0],after=1\r\n"
                            "\\wait,100000\r\n"}},
                          &err))
        << err;
    // SaveData is created after packing, beside the packs, and bad.svd is filled with 300 'x'
    // bytes so it cannot be read as a save.
    fs::create_directories(root / "SaveData");
    ASSERT_TRUE(zel::AtomicWriteFile((root / "SaveData" / "bad.svd").string(), std::string(300, 'x')));
    // Four frames of 100 ms give the script time to reach the load and the line after it.
    const RunResult r = RunPacked(root, work, {.frames = 4, .step = 100});
    EXPECT_EQ(r.status, 0) << r.err;
    // The script sets r to 5 before the load, so 0 here shows the load answered 0 rather than
    // leaving r untouched.
    EXPECT_EQ(DumpValue(r.dump, "r"), "0");
    // after is set on the same line as r, so 1 proves the script went on past the failed load.
    EXPECT_EQ(DumpValue(r.dump, "after"), "1");
    EXPECT_EQ(r.err.find("ReadSaveFileError"), std::string::npos) << r.err;
    if (!::testing::Test::HasFailure()) fs::remove_all(work);
}

}  // namespace
