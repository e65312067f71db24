// The button and scroll bar words over their payloads: the words a button
// takes from the message and image families, the click report of "?bc", the
// check and lock words, and the scroll bar's value words and queries.
#include <gtest/gtest.h>

#include <charconv>
#include <map>

#include "FakeCommandContext.h"
#include "anim/AnimationBmpLib.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"
#include "scriptdata/ButtonCommands.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/ScrollBarCommands.h"
#include "storage/GameFiles.h"
#include "storage/MemoryGameFiles.h"

namespace zel {
namespace {

using TWordContext = test::TFakeCommandContext;

// Game files holding grey pictures of the given sizes.
struct TPictureFiles : zeltest::TMemoryGameFiles {
    void AddPicture(const std::string& name, int w, int h) {
        TARGB8888 img;
        img.NewImage(w, h, 0xFF808080u);
        TMemoryStream s;
        EXPECT_TRUE(SaveBmp(img, s));
        Add(name, s.TakeBytes());
    }
};

struct Words : testing::Test {
    void SetUp() override {
        files.AddPicture("b.bmp", 40, 20);
        files.AddPicture("knob.bmp", 20, 10);
        files.AddPicture("track.bmp", 120, 8);
    }
    bool Run(TButtonLib& b, std::initializer_list<std::string> f) {
        c.Set(f);
        return ButtonCommand(c, b, nullptr);
    }
    bool Run(TImageScrollBar& bar, std::initializer_list<std::string> f) {
        c.Set(f);
        return ScrollBarCommand(c, bar, nullptr);
    }
    TPictureFiles files;
    TAnimationResources res;
    TWordContext c;
};

TEST_F(Words, ButtonTakesMessageImageAndItsOwnWords) {
    TButtonLib b(&files, res);
    EXPECT_TRUE(Run(b, {"l", "\"b.bmp\""}));
    EXPECT_TRUE(Run(b, {"p", "10", "20", "5"}));
    EXPECT_EQ(b.X(), 10);
    EXPECT_TRUE(Run(b, {"ns", "7"}));  // a message-window word
    EXPECT_EQ(b.HangOffset(), 7);
    EXPECT_TRUE(Run(b, {"ck", "256"}));  // the low byte: 0, not checked
    EXPECT_FALSE(b.Checked());
    EXPECT_TRUE(Run(b, {"ck", "3"}));
    EXPECT_TRUE(Run(b, {"?ck"}));
    EXPECT_EQ(c.ints[0], 1);
    EXPECT_TRUE(Run(b, {"lk", "1"}));
    EXPECT_TRUE(Run(b, {"?lk"}));
    EXPECT_EQ(c.ints[0], 1);
    EXPECT_FALSE(Run(b, {"zz"}));
    EXPECT_TRUE(c.errors.empty());
}

// The navigation point counts from the object's position, not from the
// corner its anchor puts the picture at.
TEST_F(Words, TheNavigationPointCountsFromThePosition) {
    TButtonLib b(&files, res);
    Run(b, {"l", "\"b.bmp\""});  // 40 x 20
    Run(b, {"p", "10", "20", "5"});
    Run(b, {"alg", "1", "1"});               // the picture from (-10, 10)
    Run(b, {"ss", "20", "10", "40", "20"});  // hit from (10, 20) to (30, 30)
    Run(b, {"sp", "10", "5"});               // (20, 25); from the corner it would be (0, 15), outside
    Run(b, {"e"});
    b.Update(255, 10);
    Run(b, {"bc"});
    EXPECT_EQ(b.ClickCountdown(), TButtonLib::kClickCountdown);
}

TEST_F(Words, ClickReportLastsUntilTheNextUpdate) {
    TButtonLib b(&files, res);
    Run(b, {"l", "\"b.bmp\""});
    Run(b, {"p", "10", "20", "5"});
    Run(b, {"ss", "0", "0", "40", "20"});
    Run(b, {"sp", "20", "10"});
    Run(b, {"e"});
    b.Update(255, 10);
    Run(b, {"?bc"});
    EXPECT_EQ(c.ints[0], 0);
    Run(b, {"bc"});  // clicks at the navigation point (30, 30)
    EXPECT_EQ(b.ClickCountdown(), TButtonLib::kClickCountdown);
    Run(b, {"?bc"});
    EXPECT_EQ(c.ints[0], 1);
    Run(b, {"?bc"});  // the same click, before any update
    EXPECT_EQ(c.ints[0], 1);
    b.Update(255, 10);
    Run(b, {"?bc"});
    EXPECT_EQ(c.ints[0], 0);
    Run(b, {"?bc"});  // no click: the report does not start one
    EXPECT_EQ(c.ints[0], 0);
}

// Around a display reset a button that kept its picture stays as it was
// (its motion is not restarted); one that lost it loads it again and shows
// or hides as it did.
TEST_F(Words, AButtonGetsBackOnlyWhatADisplayResetTookFromIt) {
    TButtonObjectPayload p(&files, res, nullptr, nullptr);
    TButtonLib& b = p.button;
    ASSERT_TRUE(Run(b, {"l", "\"b.bmp\""}));
    ASSERT_TRUE(Run(b, {"e"}));
    b.Update(255, 300);
    const double time = b.Animation().LayerTime(0);
    ASSERT_GT(time, 0);
    p.RememberResources();
    p.RestoreResources();
    EXPECT_EQ(b.Animation().LayerTime(0), time);
    EXPECT_TRUE(b.Visible());
    p.RememberResources();
    b.Load("");  // the picture is gone
    ASSERT_TRUE(b.FileName(0).empty());
    p.RestoreResources();
    EXPECT_EQ(b.FileName(0), "b.bmp");
    EXPECT_TRUE(b.Visible());
    EXPECT_EQ(b.Width(), 40);
}

TEST_F(Words, ScrollBarValueAndQueries) {
    TImageScrollBar bar(&files, res);
    EXPECT_TRUE(Run(bar, {"l", "\"knob.bmp\"", "\"missing.bmp\"", "0"}));
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_NE(c.errors[0].find("knob.bmp:missing.bmp"), std::string::npos);
    Run(bar, {"l", "\"knob.bmp\"", "\"track.bmp\"", "0"});
    Run(bar, {"p", "100", "50", "20"});
    Run(bar, {"v", "30"});
    Run(bar, {"?v"});
    EXPECT_EQ(c.ints[0], 0);  // hidden: nothing to report
    Run(bar, {"e"});
    Run(bar, {"?v"});
    EXPECT_EQ(c.ints[0], 30);
    Run(bar, {"mv", "0"});
    Run(bar, {"?mv"});
    EXPECT_EQ(c.ints[0], 100);
    Run(bar, {"v", "150"});
    Run(bar, {"?v"});
    EXPECT_EQ(c.ints[0], 100);
    Run(bar, {"?p"});
    EXPECT_EQ((std::vector<int32_t>{c.ints[0], c.ints[1], c.ints[2], c.ints[3]}),
              (std::vector<int32_t>{100, 50, 20, 0}));
    Run(bar, {"?l"});
    EXPECT_EQ(c.strs[0], "knob.bmp");
    EXPECT_EQ(c.strs[1], "track.bmp");
    Run(bar, {"in"});
    Run(bar, {"?in"});
    EXPECT_EQ(c.ints[0], 255);
    Run(bar, {"ui", "", "7"});
    Run(bar, {"?ui"});
    EXPECT_EQ(c.ints[1], 7);
    c.errors.clear();
    Run(bar, {"dc", "15"});
    EXPECT_EQ(c.errors.size(), 1u);
    Run(bar, {"dc", "3"});
    EXPECT_EQ(bar.Track().EffectChannel(), 3);
    EXPECT_EQ(bar.Knob().EffectChannel(), 3);
}

}  // namespace
}  // namespace zel
