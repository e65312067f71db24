// The screen-effect ("eff") and camera ("cam") objects of an engine script:
// each word reaches the script's own compositor or camera.
#include <gtest/gtest.h>

#include <map>

#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"
#include "shell/EngineScript.h"
#include "shell/ScriptScreen.h"
#include "storage/MemoryGameFiles.h"

using namespace zel;

namespace {

using TFiles = zeltest::TMemoryGameFiles;

class ScreenObjects : public ::testing::Test {
protected:
    // Each test starts with no logged errors and the error flag clear. rule.bmp is an 8×8 image
    // saved as BMP for the rule fades, and x.b holds only the text "ABMP". The script declares e
    // (screen effect), c (camera) and the integers r0 and r1 used to read answers back.
    void SetUp() override {
        SetErrorLogFolder("");
        ClearErrors();
        SetErrorFlag(false);
        TARGB8888 rule;
        rule.NewImage(8, 8);
        TMemoryStream bmp;
        ASSERT_TRUE(SaveBmp(rule, bmp));
        files.Add("rule.bmp", bmp.ToString());
        files.Add("x.b", "ABMP");
        script = std::make_unique<TEngineScript>(files, nullptr, nullptr, nullptr, nullptr);
        Run("\\gvar,eff,e\\gvar,cam,c\\gvar,int,r0,r1");
    }
    // The script is destroyed before the errors are cleared, so anything logged while it goes away
    // does not reach the next test.
    void TearDown() override {
        script.reset();
        ClearErrors();
        SetErrorFlag(false);
    }
    void Run(const std::string& line) { script->ExecuteLine(Sj(line)); }
    TZelGraphic& G() { return script->Screen().Graphic(); }
    // Query words such as \?bg leave their answer in ResultInt. This copies element i into r0 by
    // running a line, then evaluates r0 to get it as an integer.
    int32_t Result(int i = 0) {
        Run("\\cal,r0=ResultInt[" + std::to_string(i) + "]");
        return script->Script().Evaluate("r0").IntValue;
    }

    TFiles files;
    std::unique_ptr<TEngineScript> script;
};

TEST_F(ScreenObjects, FadeFormsChooseTheTransition) {
    Run("\\scp,e\\bg,$00102030\\?bg");
    EXPECT_EQ(G().Background(), 0xFF102030u);
    EXPECT_EQ(Result(), static_cast<int32_t>(0xFF102030u));
    // After \c the capture query answers 1. The second \c,100 must not change the layer, which
    // stays 0xFFFF.
    Run("\\scp,e\\c\\?c");
    EXPECT_EQ(Result(), 1);
    Run("\\scp,e\\c,100");
    EXPECT_EQ(G().Layer(), 0xFFFF) << "a second capture does nothing";

    struct Case {
        const char* line;
        uint8_t kind;
        int32_t layer;
    } cases[] = {
        {"\\fdi,0,500", tkFadeIn, 0xFFFF},
        {"\\fdi,0,500,\"missing.bmp\"", tkFadeIn, 0xFFFF},  // a file that is not there: the plain fade
        {"\\fdi,1,500,\"rule.bmp\",300", tkRuleFadeIn, 300},
        {"\\fdo,3,500,\"rule.bmp\"", tkRuleFadeOut, 0xFFFF},
        {"\\fdo,0,500", tkFadeOut, 0xFFFF},
        {"\\fdi,2,1000,$FFFFFFFF,0,7", tkColourFade, 7},
    };
    // Every case first resets the effect with \i, so each kind and layer comes from that case's
    // line alone. Every fade form also sets timeSkip to 2.
    for (const Case& c : cases) {
        Run("\\scp,e\\i");
        Run(std::string("\\scp,e") + c.line);
        EXPECT_EQ(G().Kind(), c.kind) << c.line;
        EXPECT_EQ(G().Layer(), c.layer) << c.line;
        EXPECT_EQ(script->Script().State().timeSkip, 2) << c.line;
    }
    // The last case was the colour fade from $FFFFFFFF: fdi starts at that colour and targets the
    // same RGB with alpha 0.
    EXPECT_EQ(G().StartColour(), 0xFFFFFFFFu) << "fdi of a colour starts from it";
    EXPECT_EQ(G().TargetColour(), 0x00FFFFFFu);
    Run("\\scp,e\\?c");
    EXPECT_EQ(Result(), 0);

    // fdo of a colour runs the other way, from transparent black up to the given colour $FF000000.
    Run("\\scp,e\\i\\fdo,2,1000,$FF000000,0");
    EXPECT_EQ(G().StartColour(), 0x00000000u);
    EXPECT_EQ(G().TargetColour(), 0xFF000000u);
    // The blend index is a byte: -1 is 255 (draws nothing), 256 is 0.
    for (const auto& [given, kept] : {std::pair{"-1", 255}, {"256", 0}, {"6", 6}}) {
        Run(std::string("\\scp,e\\i\\fdo,2,1000,$FF000000,") + given);
        EXPECT_EQ(G().BlendIndex(), kept) << given;
    }
    // A wipe only fades in; other forms only skip the next frame's time.
    Run("\\scp,e\\i\\fdo,0,500,\"x.b\"\\fdi,7,500\\fdi,-1,500");
    // Neither the wipe given to fdo nor the unknown forms 7 and -1 leave a transition, and none of
    // them sets the error flag.
    EXPECT_EQ(G().Kind(), tkNone);
    EXPECT_FALSE(ErrorFlag());
}

TEST_F(ScreenObjects, ChannelRangesAndRedrawMode) {
    Run("\\scp,e\\dc,14\\sc,15\\mb,1\\?mb");
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(G().WipeEffectChannel(), 14);
    EXPECT_EQ(G().WipeStreamChannel(), 15);
    EXPECT_FALSE(ErrorFlag());
    // dc accepted 14 but rejects 15, while sc accepted 15 but rejects 16. A rejected channel keeps
    // the earlier value and logs an out-of-range line, checked below. \mb,2 leaves RedrawAll
    // false.
    Run("\\scp,e\\dc,15\\sc,16\\mb,2");
    EXPECT_EQ(G().WipeEffectChannel(), 14);
    EXPECT_EQ(G().WipeStreamChannel(), 15);
    EXPECT_FALSE(G().RedrawAll());
    std::string all;
    // The error lines are joined with newlines so that one find can search all of them.
    for (const std::string& line : ErrorLines()) all += line + "\n";
    EXPECT_NE(all.find(Sj("\\dc:範囲外のチャンネルを指定しました")), std::string::npos) << all;
    EXPECT_NE(all.find(Sj("\\sc:範囲外のチャンネルを指定しました")), std::string::npos) << all;
}

TEST_F(ScreenObjects, CameraAnswersItsTargetAtOnce) {
    // \?p answers the target 400,0 at once, while the camera's X is still 0. After RunFrame(500),
    // half of the 1000 ms, X is 200, half of 400. \i sets the target back to 0.
    Run("\\scp,c\\mm,1\\p,400,0,1000\\?p");
    EXPECT_EQ(Result(0), 400);
    EXPECT_EQ(Result(1), 0);
    EXPECT_EQ(script->Screen().Camera().X(), 0);
    script->RunFrame(500, true);
    EXPECT_EQ(script->Screen().Camera().X(), 200);
    Run("\\scp,c\\?mm");
    EXPECT_EQ(Result(), 1);
    Run("\\scp,c\\i");
    EXPECT_EQ(script->Screen().Camera().TargetX(), 0);
}

}  // namespace

namespace {

// The background was given with alpha 00, yet both an inner pixel and the corner pixel of the
// captured BMP read 0xFF405060. The capture is the whole composed screen, as wide as the graphic,
// with an opaque background.
TEST_F(ScreenObjects, ThreadImageIsTheComposedScreen) {
    Run("\\scp,e\\bg,$00405060");
    script->Draw(false, true, 0xFFFF);
    const auto bmp = script->CaptureScreenBmp();
    ASSERT_TRUE(bmp.has_value());
    TMemoryStream s(*bmp);
    TARGB8888 img;
    LoadFromStream(img, &s, "shot.bmp");
    EXPECT_EQ(img.Width(), script->Screen().Graphic().Width());
    EXPECT_EQ(img.Pixel(3, 3), 0xFF405060u);
    EXPECT_EQ(img.Pixel(img.Width() - 1, img.Height() - 1), 0xFF405060u);
}

}  // namespace
