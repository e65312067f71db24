// A screen button shows its states through its animation's labels: a plain
// picture has none and shows unchanged when locked, hovered or checked; an
// ABMP entry plays *OnLock, *OnMouse, *OnCheck and, on a click, *OnClick with
// its sound; the layout's second file takes the place of picture 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/AnimTestSupport.h"
#include "anim/MessageLib.h"
#include "screens/ScreenButton.h"
#include "storage/MemoryGameFiles.h"

namespace zel {
namespace {

using zeltest::BmpBytes;
using zeltest::LayerAt;
using zeltest::RenderedCells;

// An entry animation: motion per state, each showing picture 0 at (0, 0)
// with its own opacity; *OnClick plays sound 0 when entered.
std::vector<uint8_t> EntryAnimation() {
    TABMPFile f;
    f.width = 40;
    f.height = 20;
    f.images.push_back({"face", afBmp, BmpBytes(40, 20, 0xFFC82828)});
    TMemoryStream wav;
    wav.WriteBytes("RIFF");
    wav.WriteU32(36 + 8);
    wav.WriteBytes("WAVEfmt ");
    wav.WriteU32(16);
    wav.WriteU16(1), wav.WriteU16(2), wav.WriteU32(44100), wav.WriteU32(176400), wav.WriteU16(4), wav.WriteU16(16);
    wav.WriteBytes("data");
    wav.WriteU32(8);
    wav.WriteU64(0x0102030405060708ull);
    f.sounds.push_back({"click", 0, wav.TakeBytes()});
    struct State {
        const char* name;
        uint8_t opacity;
        bool sound;
    };
    for (const State s : {State{"*Enable", 255, false}, State{"*OffMouse", 255, false}, State{"*OnMouse", 200, false},
                          State{"*OnLock", 96, false}, State{"*OnCheck", 150, false}, State{"*OnClick", 100, true}}) {
        TABMPMotion m;
        m.name = s.name;
        TABMPLayer l = LayerAt({0, 1000}, akImage);
        for (auto& k : l.keys) k.opacity = s.opacity;
        l.keys[1].action = 1;  // holds key 0
        if (s.sound) l.keys[0].action = 8;
        m.layers = {l};
        f.motions.push_back(m);
    }
    return zeltest::Written(f);
}

struct Fixture {
    zeltest::TMemoryGameFiles files;
    TAnimationResources resources;
    zeltest::TRecordingSound sound;
    TMessageServices services;
    TARGB8888CellDraw cells;
    Fixture() { cells.SetSize(320, 240); }
    TScreenButtonKit Kit() {
        TScreenButtonKit k;
        k.files = &files;
        k.resources = &resources;
        k.sound = &sound;
        k.services = &services;
        k.cells = &cells;
        return k;
    }
    // The opacity of the one cell the button draws.
    int32_t DrawnAlpha(TScreenButton& b) {
        TARGB8888 unused;
        b.Draw(unused);
        const std::vector<TDrawCell> drawn = RenderedCells(cells);
        return drawn.size() == 1 ? drawn[0].alpha : -1;
    }
};

TEST(ScreenButton, APlainPictureShowsUnchangedInEveryState) {
    Fixture fx;
    fx.files.Add("plain.bmp", BmpBytes(40, 20, 0xFFC82828));
    TScreenButton b(fx.Kit(), "plain.bmp", "", 10, 10, 5, {0, 0, 40, 20}, {});
    b.SetState("*enable");
    b.Advance(0);
    EXPECT_EQ(fx.DrawnAlpha(b), 255);
    b.SetLocked(true);
    b.Hover(20, 20);
    b.Advance(50);
    EXPECT_EQ(fx.DrawnAlpha(b), 255);
    EXPECT_FALSE(b.Click(20, 20));  // locked
    b.SetLocked(false);
    b.SetChecked(true);
    b.Advance(50);
    EXPECT_EQ(fx.DrawnAlpha(b), 255);
}

TEST(ScreenButton, AnAnimatedEntryPlaysItsStateLabelsAndItsClickSound) {
    Fixture fx;
    fx.files.Add("entry.b", EntryAnimation());
    fx.files.Add("other.bmp", BmpBytes(40, 20, 0xFF2828C8));
    TScreenButton b(fx.Kit(), "entry.b", "other.bmp", 10, 10, 5, {0, 0, 40, 20}, {});
    TButtonLib& lib = b.Button();
    b.SetState("*enable");
    b.Advance(10);
    EXPECT_EQ(lib.LabelName(), "*Enable");
    EXPECT_EQ(fx.DrawnAlpha(b), 255);
    b.SetLocked(true);
    b.Advance(10);
    EXPECT_EQ(lib.LabelName(), "*OnLock");
    EXPECT_EQ(fx.DrawnAlpha(b), 96);
    b.SetLocked(false);
    b.Hover(20, 20);
    b.Advance(10);
    EXPECT_EQ(lib.LabelName(), "*OnMouse");
    EXPECT_EQ(fx.DrawnAlpha(b), 200);
    EXPECT_FALSE(b.Click(200, 200));  // outside its hit area
    EXPECT_TRUE(b.Click(20, 20));
    b.Advance(10);
    EXPECT_EQ(lib.LabelName(), "*OnClick");
    ASSERT_EQ(fx.sound.plays.size(), 1u);
    b.SetChecked(true);
    b.Advance(10);
    EXPECT_EQ(lib.LabelName(), "*OnCheck");
    // The layout's second file is the picture every state shows.
    EXPECT_EQ(lib.Animation().Picture(0)->Row(0)[0], 0xFF2828C8u);
    // The hide transition: no *Disable label, so the entry is gone at once.
    b.Hide();
    EXPECT_FALSE(lib.Enabled());
}

}  // namespace
}  // namespace zel
