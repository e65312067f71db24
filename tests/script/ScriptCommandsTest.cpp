// The general commands: string functions, the formatter, declarations and the
// scope list, and the commands that start waits.
#include <gtest/gtest.h>

#include <climits>

#include "ScriptRunSupport.h"
#include "script/ZelScriptFormat.h"

using namespace zel;
using namespace zeltest;

namespace {

// Each row formats one value and checks both the returned flag and the appended text; the checks
// after the table show that an oversized width or precision is clamped rather than rejected.
TEST(FormatScriptValue, ConversionsAndHostileFormats) {
    // INT32_MIN and -1 probe the edges of the 32-bit range: -1 printed with %u, %x or %o shows its
    // bits read as unsigned, as 4294967295, ffffffff and 37777777777. kana holds two double-byte
    // characters, four bytes in all.
    const TReturnValue i42 = TReturnValue::Integer(42), neg = TReturnValue::Integer(-42),
                       minus1 = TReturnValue::Integer(-1), zero = TReturnValue::Integer(0),
                       intMin = TReturnValue::Integer(INT32_MIN), abc = TReturnValue::String("abc"),
                       kana = TReturnValue::String(S("アイ"));
    // fits is the expected return of FormatScriptValue; want is the text expected after the "<"
    // that the loop puts in front.
    struct Case {
        const char* format;
        const TReturnValue* value;
        bool fits;
        std::string want;
    };
    // Every row with fits false expects an empty want, so a rejected format leaves the output
    // untouched: in the last row the "%s" conversions before "%n" are not appended either. For
    // "%.3s" on the kana, three bytes end inside the second character, so only the first, two
    // bytes long, is kept; with "%.1s" not even that fits.
    const Case cases[] = {
        {"%d", &i42, true, "42"},
        {"%5d", &i42, true, "   42"},
        {"%-5d|", &i42, true, "42   |"},
        {"%05d", &neg, true, "-0042"},
        {"%+d", &i42, true, "+42"},
        {"% d", &i42, true, " 42"},
        {"%.3d", &i42, true, "042"},
        {"%08.3d", &i42, true, "     042"},  // a precision turns zero padding off
        {"%.0d", &zero, true, ""},
        {"%i", &intMin, true, "-2147483648"},
        {"%u", &minus1, true, "4294967295"},
        {"%x", &minus1, true, "ffffffff"},
        {"%#X", &i42, true, "0X2A"},
        {"%#x", &zero, true, "0"},
        {"%o", &i42, true, "52"},
        {"%#o", &i42, true, "052"},
        {"%o", &minus1, true, "37777777777"},
        {"[%c]", &i42, true, "[*]"},
        {"[%3c]", &i42, true, "[  *]"},
        {"%c", &abc, false, ""},
        {"HP:%d/%%", &i42, true, "HP:42/%"},
        {"no conversion", &i42, true, "no conversion"},
        {"%s", &abc, true, "abc"},
        {"[%5s]", &abc, true, "[  abc]"},
        {"[%-5s]", &abc, true, "[abc  ]"},
        {"%.2s", &abc, true, "ab"},
        {"%.3s", &kana, true, S("ア")},  // a double-byte character is not split
        {"%.1s", &kana, true, ""},
        // Formats that do not fit their value, or that are not ours to carry out.
        {"%s", &i42, false, ""},
        {"%d", &abc, false, ""},
        {"%d%d", &i42, false, ""},
        {"%n", &i42, false, ""},
        {"%p", &i42, false, ""},
        {"%f", &i42, false, ""},
        {"%ld", &i42, false, ""},
        {"%*d", &i42, false, ""},
        {"%", &i42, false, ""},
        {"%5", &i42, false, ""},
        {"%s%s%s%s%n", &abc, false, ""},
    };
    // out starts as "<", so a passing row shows the formatter appends to what is already there
    // instead of replacing it.
    for (const Case& c : cases) {
        std::string out = "<";
        EXPECT_EQ(FormatScriptValue(c.format, *c.value, out), c.fits) << c.format;
        EXPECT_EQ(out, "<" + c.want) << c.format;
    }
    // Width and precision are capped.
    std::string out;
    // Twenty nines overflow any 32-bit int, yet parsing succeeds and the padded result is exactly
    // kMaxFormatWidth characters long.
    ASSERT_TRUE(FormatScriptValue("%99999999999999999999d", i42, out));
    EXPECT_EQ(out.size(), static_cast<size_t>(kMaxFormatWidth));
    out.clear();
    // 2147483648 is one past INT32_MAX; as a precision it is capped the same way, so the output
    // again has kMaxFormatWidth characters.
    ASSERT_TRUE(FormatScriptValue("%.2147483648d", i42, out));
    EXPECT_EQ(out.size(), static_cast<size_t>(kMaxFormatWidth));
    out.clear();
    // For %s a precision only limits the length, so a huge one leaves the three-byte text whole.
    ASSERT_TRUE(FormatScriptValue("%.999999s", abc, out));
    EXPECT_EQ(out, "abc");
}

// \fmt takes format and value pairs and joins their results into ResultStr[0]: "%03d",7 gives 007,
// "-%s",s gives -abc and "%x",255 gives ff. The "%n" pair, the empty format with 5, and "[%d]"
// with a string add nothing and raise no error.
TEST_F(ScriptRun, FormatCommandConcatenatesThePairs) {
    Start(R"(@@top
\gvar,str,s,r
\cal,s="abc"
\fmt,"%03d",7,"-%s",s,"%n",1,,5,"[%d]",s,"%x",255
\cal,r=ResultStr[0]
)");
    Frames(1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
    EXPECT_EQ(Str("r"), "007-abcff");
}

// Positions are 1-based. cpy, copy, len and pos count characters, while hcpy, hlen and hpos count
// bytes: 漢 is one character but two bytes, so \len gives 3 and \hlen 4. A start before the text
// still uses up length: start -5 with length 7 covers positions -5 to 1, of which only 1, 漢,
// exists. \hpos finds "b" at the "B", so its match ignores ASCII case; a missing or empty needle
// gives 0.
TEST_F(ScriptRun, StringFunctionsOnDoubleByteText) {
    // Each row: a command, then the result read back.
    const struct {
        const char* command;
        const char* result;
        const char* want;  // UTF-8; integers in decimal
    } cases[] = {
        {"\\cpy,\"漢ab\",2,2", "ResultStr[0]", "ab"},
        {"\\cpy,\"漢ab\",0,3", "ResultStr[0]", "漢a"},
        {"\\copy,\"漢字かな\",3,5", "ResultStr[0]", "かな"},
        {"\\cpy,\"漢ab\",2147483647,2147483647", "ResultStr[0]", ""},
        {"\\cpy,\"漢ab\",-2147483647,-2", "ResultStr[0]", ""},
        {"\\cpy,\"漢ab\",-5,7", "ResultStr[0]", "漢"},
        {"\\hcpy,\"漢ab\",0,2", "ResultStr[0]", "漢"},
        {"\\hcpy,\"漢ab\",3,99", "ResultStr[0]", "ab"},
        {"\\hcpy,\"漢ab\",2147483647,2147483647", "ResultStr[0]", ""},
        {"\\len,\"漢ab\"", "ResultInt[0]", "3"},
        {"\\hlen,\"漢ab\"", "ResultInt[0]", "4"},
        {"\\pos,\"B\",\"漢aB\"", "ResultInt[0]", "3"},
        {"\\hpos,\"b\",\"漢aB\"", "ResultInt[0]", "4"},
        {"\\pos,\"字\",\"漢字\"", "ResultInt[0]", "2"},
        {"\\hpos,\"字\",\"漢字\"", "ResultInt[0]", "3"},
        {"\\pos,\"z\",\"漢aB\"", "ResultInt[0]", "0"},
        {"\\hpos,\"\",\"漢aB\"", "ResultInt[0]", "0"},
        {"\\upc,\"aBc漢\"", "ResultStr[0]", "ABC漢"},
        {"\\lowc,\"aBc漢\"", "ResultStr[0]", "abc漢"},
        {"\\trim,\"  a b  \"", "ResultStr[0]", "a b"},
        {"\\zenc,\"A1\"", "ResultStr[0]", "Ａ１"},
        {"\\hanc,\"Ａ１\"", "ResultStr[0]", "A1"},
        {"\\rep,\"aXbxc\",\"x\",\"-\"", "ResultStr[0]", "a-b-c"},
        {"\\rep,\"abc\",\"\",\"-\"", "ResultStr[0]", "abc"},
        {"\\rep,\"アA\",\"a\",\"b\"", "ResultStr[0]", "アb"},  // ア is 83 41: its second byte is no "A"
        {"\\rep,\"漢字漢\",\"漢\",\"か\"", "ResultStr[0]", "か字か"},
        {"\\len,12345", "ResultInt[0]", "5"},  // a number's string form
    };
    // SetUp runs again for each row, so every command starts on a fresh script and an earlier
    // row's Result variables cannot pass for this one's.
    for (const auto& c : cases) {
        SetUp();
        Start(std::string("@@top\n") + c.command + "\n");
        Frames(1);
        EXPECT_TRUE(Errors().empty()) << c.command << "\n" << ErrorText();
        const TReturnValue v = Value(c.result);
        // An integer result is compared in decimal, a string after SjisToUtf8.
        EXPECT_EQ(v.Kind == rkInteger ? std::to_string(v.IntValue) : SjisToUtf8(v.Text), c.want) << c.command;
    }
}

TEST_F(ScriptRun, DivideFillsTheResults) {
    std::string parts;
    // Builds "p0,p1,...,p19", twenty parts, so ResultInt[0] must count 20 and ResultStr[15] must
    // hold p15.
    for (int i = 0; i < 20; ++i) {
        if (i) parts += ',';
        parts += 'p';
        parts += std::to_string(i);
    }
    // The second \div splits on the double-byte 、 with a trailing 1; its second part comes back as
    // 漢字, without the spaces and without what follows "//".
    Start("@@top\n\\gvar,int,n,n2\n\\gvar,str,s0,s15,b\n\\div,\",\",\"" + parts +
          "\"\n\\cal,n=ResultInt[0],s0=ResultStr[0],s15=ResultStr[15]\n"
          "\\div,\"、\",\"か な、 漢 字//後\",1\n\\cal,n2=ResultInt[0],b=ResultStr[1]\n");
    Frames(1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
    EXPECT_EQ(Int("n"), 20);
    EXPECT_EQ(Str("s0"), "p0");
    EXPECT_EQ(Str("s15"), "p15");
    EXPECT_EQ(Int("n2"), 2);
    EXPECT_EQ(Str("b"), S("漢字"));
    EXPECT_EQ(Str("ResultStr[2]"), "");  // cleared by the second \div
}

// In the \bsub replacement the braces of {x} come through literally, and the replacement is made
// at every match: banana becomes b{x}n{x}n{x}.
TEST_F(ScriptRun, RegularExpressionCommands) {
    Start(R"(@@top
\gvar,int,n,n2
\gvar,str,m,sub,tra
\bmat,{b,c},"ab,cd"
\cal,n=ResultInt[0],m=ResultStr[0]
\bspl,"zz","ab"
\cal,n2=ResultInt[0]
\bsub,{s/a/{x}/},"banana"
\cal,sub=ResultStr[0]
\btra,"tr/ab/xy/","aabb"
\cal,tra=ResultStr[0]
)");
    Frames(1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
    EXPECT_EQ(Int("n"), 1);
    EXPECT_EQ(Str("m"), "b,c");  // the braces keep the pattern raw
    EXPECT_EQ(Int("n2"), 0);
    EXPECT_EQ(Str("sub"), "b{x}n{x}n{x}");
    // The command hands the pattern to the matcher's Transliterate and stores
    // what comes back; this fixture's matcher transliterates. The engine's own
    // matcher returns a "tr///" text unchanged (see the regex tests).
    EXPECT_EQ(Str("tra"), "xxyy");
}

// The empty expression between commas is skipped. a=1 and a=a+1 still take effect before
// nothing=2, which names no declared variable; that expression fails and is reported with its own
// text.
TEST_F(ScriptRun, CalculationFailuresAreReported) {
    Start("@@top\n\\gvar,int,a\n\\cal,a=1,,a=a+1,nothing=2\n");
    Frames(1);
    EXPECT_EQ(Int("a"), 2);
    EXPECT_TRUE(HasError("計算に失敗しました：nothing=2")) << ErrorText();
}

// \vexs leaves a scope code in ResultInt[0]. The \var local l reads as scLocal and g as scGlobal.
// The \svar variable sv reads as scSystem, and an undeclared or deleted name as scNone.
TEST_F(ScriptRun, DeclarationsAndTheirFallThrough) {
    Start(R"(@@top
\gvar,int,g
\cal,g=7
\var,int,g,l
\var,str,s
\var,img,bg[2]
\var,obj,ref
\cal,ref=bg[1]
\svar,int,sv
\vexs,l
\cal,sv=ResultInt[0]
\gvar,int,scopes[4]
\vexs,g
\cal,scopes[0]=ResultInt[0]
\vexs,sv
\cal,scopes[1]=ResultInt[0]
\vexs,none
\cal,scopes[2]=ResultInt[0]
\fobj,bg[1]
\gvar,str,found
\cal,found=ResultObj[0]
\init,g
\del,l,ResultInt
\vexs,l
\cal,scopes[3]=ResultInt[0]
)");
    Frames(1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
    // "int" for a name that exists falls through without a message; g is still the global.
    EXPECT_EQ(script->Calc().FindScope("g", 0).Scope, scGlobal);
    EXPECT_EQ(Int("g"), 0);  // \init
    EXPECT_EQ(Int("sv"), scLocal);
    EXPECT_EQ(Int("scopes[0]"), scGlobal);
    EXPECT_EQ(Int("scopes[1]"), scSystem);
    EXPECT_EQ(Int("scopes[2]"), scNone);
    EXPECT_EQ(Int("scopes[3]"), scNone);  // \del
    // The element bg[1] names the object "0_bg,1", which \fobj returns and which assigning bg[1]
    // to the obj variable ref copies.
    EXPECT_EQ(Str("found"), "0_bg,1");
    EXPECT_EQ(Str("ref"), "0_bg,1");
    EXPECT_EQ(script->Calc().FindScope("ResultInt", 0).Scope, scGlobal);  // not deletable
    TScriptObjectInfo info;
    // The upper-case "0_BG,0" still finds the first element, so this lookup does not depend on
    // case, and the object keeps the type word it was declared with.
    ASSERT_TRUE(script->Objects().FindObject("0_BG,0", info));
    EXPECT_EQ(info.TypeWord, "img");
}

// The message gives the name the object would have had, 0_x,0, even though nothing was created.
TEST_F(ScriptRun, AnUnknownTypeWordCreatesNoObject) {
    Start("@@top\n\\var,nosuchkind,x\n");
    Frames(1);
    EXPECT_TRUE(HasError("Objectの生成に失敗しました：0_x,0")) << ErrorText();
}

TEST_F(ScriptRun, SwapExchangesValuesOfOneKind) {
    Start(R"(@@top
\gvar,int,a,b
\gvar,str,s
\cal,a=1,b=2,s="x"
\swap,a,b
)");
    Frames(1);
    EXPECT_EQ(Int("a"), 2);
    EXPECT_EQ(Int("b"), 1);
    // An int and a string do not swap; the type message names the first operand.
    script->ExecuteLine("\\swap,a,s");
    EXPECT_TRUE(HasError("型が異なります:a")) << ErrorText();
    // Two img objects swap without a message, so the error count stays at the one from the line
    // above.
    script->ExecuteLine("\\var,img,p,q\\var,btn,r\\swap,p,q");
    EXPECT_TRUE(Errors().size() == 1) << ErrorText();
    // Objects of different kinds, img and btn, are refused, and the message names both.
    script->ExecuteLine("\\swap,p,r");
    EXPECT_TRUE(HasError("オブジェクトのスワップに失敗しました:p/r")) << ErrorText();
    // An operand without a value is of another kind than one with a value.
    script->ExecuteLine("\\swap,zz,a");
    EXPECT_TRUE(HasError("未定義の変数：zz")) << ErrorText();
    EXPECT_TRUE(HasError("型が異なります:zz")) << ErrorText();
    // After the refused swaps a still holds 2.
    EXPECT_EQ(Int("a"), 2);
}

// \fexs answers 1 for main.s, the file the script was started from, and 0 for a file the fixture
// does not hold; \lexs finds @@there further down the same file.
TEST_F(ScriptRun, FileAndLabelQueries) {
    Start(R"(@@top
\gvar,int,f1,f2,l1,l2
\fexs,"main.s"
\cal,f1=ResultInt[0]
\fexs,"none.s"
\cal,f2=ResultInt[0]
\lexs,@@there
\cal,l1=ResultInt[0]
\lexs,@@nowhere
\cal,l2=ResultInt[0]
@@there
)");
    Frames(1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
    EXPECT_EQ(Int("f1"), 1);
    EXPECT_EQ(Int("f2"), 0);
    EXPECT_EQ(Int("l1"), 1);
    EXPECT_EQ(Int("l2"), 0);
}

// Seventeen names are given: the first sixteen fill the list up to scopedObjects[15], and the
// seventeenth is refused with a message that quotes it.
TEST_F(ScriptRun, ScopeListHoldsSixteenNames) {
    std::string line = "\\scp";
    for (int i = 0; i < 17; ++i) line += ",\"o" + std::to_string(i) + "\"";
    Start("@@top\n" + line + "\n");
    Frames(1);
    EXPECT_TRUE(HasError("\\scp：スコープできるオブジェクトは16個までです：\"o16\"")) << ErrorText();
    EXPECT_EQ(script->Routine().scopedObjects[15], "o15");
    // \scp without fields empties the list.
    script->ExecuteLine("\\scp");
    EXPECT_EQ(script->Routine().scopedObjects[0], "");
}

// \thrd,1 leaves a Custom request carrying its label and ends the frame before \cal,x=1; the next
// frame clears the request and resumes on the following line.
TEST_F(ScriptRun, ThreadRequestsStopTheFrame) {
    Start("@@top\n\\gvar,int,x\n\\thrd,1,@@menu\n\\cal,x=1\n");
    Frames(1);
    EXPECT_EQ(script->State().request, ScriptRequest::Custom);
    EXPECT_EQ(script->State().requestArgument, "@@menu");
    EXPECT_EQ(Int("x"), 0);
    Frames(1);
    EXPECT_EQ(script->State().request, ScriptRequest::None);
    EXPECT_EQ(Int("x"), 1);
    // With 0 the request becomes SystemScriptEnd, here with an empty label field.
    script->ExecuteLine("\\thrd,0,");
    EXPECT_EQ(script->State().request, ScriptRequest::SystemScriptEnd);
}

// Frames are 25 ms apart. The frame that reaches \wait,100 leaves all 100 ms and three more leave
// 25. The fourth ends the wait and starts \clk,50, which ends two frames later.
TEST_F(ScriptRun, TimedWaitsEndAfterTheirTime) {
    Start(R"(@@top
\gvar,int,x,y,z
\wait,0
\cal,x=1
\wait,100
\cal,y=1
\clk,50
\cal,z=1
)");
    Frames(1);
    EXPECT_EQ(Int("x"), 1);  // \wait with 0 does not wait
    EXPECT_EQ(script->Routine().waitState, wsWait);
    // What the frame loop asks to pace a still picture: the time left.
    EXPECT_EQ(script->MsToTimedWaitEnd(), 100);
    Frames(3);
    EXPECT_EQ(Int("y"), 0);
    EXPECT_EQ(script->MsToTimedWaitEnd(), 25);
    Frames(1);
    EXPECT_EQ(Int("y"), 1);
    EXPECT_EQ(script->Routine().waitState, wsClick);
    EXPECT_EQ(script->MsToTimedWaitEnd(), 50);
    Frames(1);
    EXPECT_EQ(Int("z"), 0);
    Frames(1);
    EXPECT_EQ(Int("z"), 1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
}

TEST_F(ScriptRun, WaitsWithoutATimeLastUntilEnded) {
    Start("@@top\n\\gvar,int,x\n\\clk\n\\cal,x=1\n");
    int32_t clickTime = 2000;
    TScriptServices services;
    // The service is installed before the first frame, so the click wait picks up its 2000 ms when
    // it begins.
    services.autoPlayClickTime = [&] { return clickTime; };
    script->SetServices(services);
    Frames(20);
    EXPECT_EQ(Int("x"), 0);
    // A wait without a time keeps waitTime at -1 and still reports -1 as the time left after
    // twenty frames.
    EXPECT_EQ(script->Routine().waitTime, -1);
    EXPECT_EQ(script->Routine().waitState, wsClick);
    EXPECT_EQ(script->MsToTimedWaitEnd(), -1);
    // The auto-play delay grew by the click time and counts down.
    EXPECT_EQ(script->State().autoPlayDelay, 2000 - 19 * 25);

    SetUp();
    Start("@@top\n\\gvar,int,x\n\\btn\n\\cal,x=1\n\\btn,30\n\\cal,x=2\n");
    Frames(10);
    EXPECT_EQ(Int("x"), 0);
    EXPECT_EQ(script->Routine().waitState, wsButton);
    EXPECT_EQ(script->MsToTimedWaitEnd(), -1);
    // The button wait, ended by hand, leaves no timed wait either, and the next frame runs on to
    // \btn,30.
    script->Routine().waitState = wsRunning;  // as a button hit would
    EXPECT_EQ(script->MsToTimedWaitEnd(), -1);
    Frames(1);
    EXPECT_EQ(Int("x"), 1);
    // 30 ms take two 25 ms frames to run out; a wait that ends by its time leaves ResultBtn empty.
    Frames(2);
    EXPECT_EQ(Int("x"), 2);
    EXPECT_EQ(Str("ResultBtn"), "");
}

// SkipTimeOnce sets the time-skip counter to 2; each frame decrements it and
// counts no elapsed time while it is still positive: exactly one frame is
// lost to a timed wait, while the script clock counts every frame.
TEST_F(ScriptRun, SkipTimeOnceZeroesOneFrame) {
    // Index 0 runs the wait plainly; index 1 calls SkipTimeOnce once the wait has begun.
    int framesToEnd[2] = {0, 0};
    int32_t clock[2] = {0, 0};
    for (int skip = 0; skip < 2; ++skip) {
        Start("@@top\n\\gvar,int,done\n\\wait,100\n\\cal,done=1\n");
        Frames(1);  // reaches the wait
        ASSERT_EQ(script->Routine().waitState, wsWait);
        if (skip) {
            script->SkipTimeOnce();
            EXPECT_EQ(script->State().timeSkip, 2);
        }
        // The bound of 20 frames keeps the loop finite should the wait not end.
        while (Int("done") == 0 && framesToEnd[skip] < 20) {
            Frames(1);
            ++framesToEnd[skip];
        }
        clock[skip] = script->State().scriptClock;
        EXPECT_EQ(script->State().timeSkip, 0);
    }
    EXPECT_EQ(framesToEnd[0], 4);  // 4 x 25 ms
    EXPECT_EQ(framesToEnd[1], 5);
    // The extra frame adds its 25 ms to the script clock, which ends up exactly that much ahead.
    EXPECT_EQ(clock[1] - clock[0], 25);
}

TEST_F(ScriptRun, ClockWaitAndHeldFrames) {
    Start("@@top\n\\gvar,int,x,y\n\\time,100\n\\cal,x=1\n\\draw\n\\cal,y=1\n");
    Frames(1);  // clock 25
    EXPECT_EQ(script->Routine().waitState, wsTime);
    Frames(1);  // clock 50, target 75
    EXPECT_EQ(Int("x"), 0);
    EXPECT_EQ(script->MsToTimedWaitEnd(), 25);
    Frames(1);  // clock 75, target 50
    EXPECT_EQ(Int("x"), 1);
    EXPECT_EQ(Int("y"), 0);  // \draw holds two frames
    Frames(1);
    EXPECT_EQ(Int("y"), 0);
    Frames(1);
    EXPECT_EQ(Int("y"), 1);
    // Five frames of 25 ms each bring the script clock to 125.
    EXPECT_EQ(script->State().scriptClock, 125);
}

// @@tick runs once per frame while \stop waits, starting in the frame after the one that reached
// \stop. Its \play on the third call ends the wait, and ResultStopInt receives 1000 - 3 * 25 =
// 925.
TEST_F(ScriptRun, StopWaitCallsItsRoutineEachFrameUntilPlay) {
    Start(R"(@@tick
\cal,ticks=ticks+1
\if,ticks==3 \play \fi
\ret
@@top
\gvar,int,ticks,after
\stop,@@tick,1000
\cal,after=ResultStopInt
)");
    Frames(1);
    EXPECT_EQ(script->Routine().waitState, wsStop);
    Frames(2);
    EXPECT_EQ(Int("ticks"), 2);
    EXPECT_EQ(Int("after"), 0);
    Frames(1);
    EXPECT_EQ(Int("ticks"), 3);
    EXPECT_EQ(Int("after"), 925);  // what was left of the wait
    // Each call of @@tick has returned, so only the main routine is left.
    EXPECT_EQ(script->Thread().Count(), 1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
}

TEST_F(ScriptRun, WaitsOnAbsentSoundAndMessagesEndAtOnce) {
    // Each wait stops its frame and ends at the next one.
    Start("@@top\n\\gvar,int,x\n\\msg\n\\wav,3\n\\sndt,99,5000\n\\cal,x=1\n");
    // The first frame stops at \msg and the second at \wav; with no sound playing, each wait ends
    // one frame later.
    Frames(2);
    EXPECT_EQ(script->Routine().waitState, wsWave);
    EXPECT_TRUE(script->WaitsOnSound());
    Frames(1);
    EXPECT_EQ(Int("x"), 0);
    EXPECT_EQ(script->Routine().waitState, wsSoundTime);
    EXPECT_TRUE(script->WaitsOnSound());
    // A sound-time wait reports no time left, -1, despite its 5000 ms.
    EXPECT_EQ(script->MsToTimedWaitEnd(), -1);
    Frames(1);
    EXPECT_FALSE(script->WaitsOnSound());
    EXPECT_EQ(Int("x"), 1);
    // The channel given as 99 ends up stored as kLastStreamChannel.
    EXPECT_EQ(script->Routine().soundChannel, TZelScript::kLastStreamChannel);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
}

// \ddlg, \dbrk and \dout run without reporting anything.
TEST_F(ScriptRun, IgnoredCommandsAreAccepted) {
    Start("@@top\n\\ddlg\n\\dbrk,1\n\\dout,\"x\"\n");
    Frames(1);
    EXPECT_TRUE(Errors().empty()) << ErrorText();
}

}  // namespace
