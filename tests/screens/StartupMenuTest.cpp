// The start-up settings dialog: its pages as the game offers them, what its
// controls store, "起動" keeping the changes and "終了" putting them back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/Sjis.h"
#include "screens/StartupMenuLib.h"
#include "scriptdata/ConfigCommands.h"

using namespace zel;

namespace {

// A settings host that knows only the six keys in `live`; Setting ignores its defaults flag and
// returns nullptr for any other key, and every font, speaker and text call shares the one `name`
// string and the one `value` integer.
class TSettings final : public IConfigHost {
public:
    std::map<std::string, int32_t> live{{"FullScreen", 0}, {"StreamLength", 131072}, {"UseGamePad", 0},
                                        {"CRCCheck", 1},   {"MovieDecoder", 1},      {"SurfaceMemory", 0}};
    std::string name;
    int32_t value = 0;
    int32_t* Setting(std::string_view key, bool) override {
        const auto it = live.find(std::string(key));
        return it == live.end() ? nullptr : &it->second;
    }
    std::string& FontName(int, bool) override { return name; }
    int32_t& FontValue(int, int, bool) override { return value; }
    int Speaker(std::string_view) const override { return -1; }
    int32_t& SpeakerVolume(int, bool) override { return value; }
    int32_t& SpeakerMute(int, bool) override { return value; }
    std::string& Text(int) override { return name; }
};

// Builds a pointer event over a row or button: 4 px inside the left edge, or 4 px inside the right
// edge when `right` is set, and 2 px below the top. For a rect from 100 to 300 that is x 104, or x
// 296 with `right`.
TKitEvent At(TKitEvent::Kind kind, const TRect& r, bool right = false) {
    TKitEvent e(kind);
    e.x = right ? r.right - 4 : r.left + 4;
    e.y = r.top + 2;
    return e;
}

TEST(StartupMenu, PagesFollowWhatTheGameOffers) {
    TSettings s;
    TKitPainter painter(nullptr);
    TZelConfigParts all;
    all.settings = &s;
    all.report = [] { return std::string("report"); };
    TStartupMenu menu(all, painter);
    EXPECT_EQ(menu.Panel().title, Sj("起動設定"));
    std::vector<std::string> want;
    for (const char* t : {"グラフィック", "サウンド", "ゲームパッド", "オプション", "情報"}) want.push_back(Sj(t));
    EXPECT_EQ(menu.Tabs().captions, want);
    // The start-up menu never offers the system, volume or message pages, whatever the parts say.
    for (int32_t p : {TZelConfig::System, TZelConfig::Volume, TZelConfig::Message}) EXPECT_FALSE(menu.PageShown(p));

    TZelConfigParts fewer = all;
    // With sound, pad, spec, movie and surface all off, only the graphics page and the option page
    // are left.
    fewer.offers.sound = fewer.offers.pad = fewer.offers.spec = false;
    fewer.offers.movie = fewer.offers.surface = false;  // the option page keeps its checksum box only
    TStartupMenu small(fewer, painter);
    want = {Sj("グラフィック"), Sj("オプション")};
    EXPECT_EQ(small.Tabs().captions, want);
    small.Layout(800, 600);
    small.Open(TZelConfig::Option);
    ASSERT_EQ(small.Rows().size(), 1u);
    EXPECT_EQ(small.Rows()[0].label, Sj("データ"));
}

TEST(StartupMenu, StartKeepsTheChangesAndQuitPutsThemBack) {
    for (bool start : {true, false}) {
        TSettings s;
        TKitPainter painter(nullptr);
        TZelConfigParts parts;
        parts.settings = &s;
        TStartupMenu menu(parts, painter);
        menu.Layout(800, 600);
        // Nothing has been shown before, so Open(-1) starts on the first page, graphics.
        menu.Open(-1);
        ASSERT_EQ(menu.CurrentPage(), TZelConfig::Graphic);
        // The setting is written the moment the control changes, before any answer: 0 becomes 1
        // here.
        menu.Handle(At(TKitEvent::Down, menu.Rows()[0].rect, true));  // full screen
        EXPECT_EQ(s.live["FullScreen"], 1);
        TKitEvent pageDown(TKitEvent::Key);
        pageDown.key = kitkey::PageDown;
        menu.Handle(pageDown);
        ASSERT_EQ(menu.CurrentPage(), TZelConfig::Sound);
        // StreamLength 131072 is shown as 131072 / 1024 = "128 KB". A press near the row's right
        // end steps it to the next size, 262144.
        EXPECT_EQ(menu.Rows()[0].shown, "128 KB");
        menu.Handle(At(TKitEvent::Down, menu.Rows()[0].rect, true));
        EXPECT_EQ(s.live["StreamLength"], 262144);
        menu.Handle(pageDown);
        menu.Handle(At(TKitEvent::Down, menu.Rows()[0].rect));  // the pad on
        EXPECT_EQ(s.live["UseGamePad"], 1);
        // Each pass presses one of the two buttons: Down and then Up over the same rect. The Up is
        // what finishes the dialog.
        const char* caption = start ? "起動" : "終了";
        for (const TKitButton& b : menu.Buttons())
            if (b.caption == Sj(caption)) {
                menu.Handle(At(TKitEvent::Down, b.rect));
                EXPECT_EQ(menu.Handle(At(TKitEvent::Up, b.rect)), TZelConfig::Step::Done);
            }
        menu.Close();
        // After Close, Accepted tells which button ended the dialog. Quitting restores all three
        // settings that were changed on three different pages.
        EXPECT_EQ(menu.Accepted(), start);
        EXPECT_EQ(s.live["FullScreen"], start ? 1 : 0);
        EXPECT_EQ(s.live["StreamLength"], start ? 262144 : 131072);
        EXPECT_EQ(s.live["UseGamePad"], start ? 1 : 0);
    }
}

}  // namespace
