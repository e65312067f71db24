// The tray icon's mode table and what the tray object does with a window and
// an icon backend: the window is hidden only while an icon is really shown.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Sjis.h"
#include "platform/TrayIcon.h"
#include "platform/Window.h"
#include "shell/uTaskBarIcon.h"

namespace zel {
namespace {

TEST(TaskTray, ModeTable) {
    using E = TTrayEvent;
    // show, add, remove, hide
    const TTrayActions none{}, showRemove{true, false, true, false}, showAdd{true, true, false, false},
        add{false, true, false, false}, remove{false, false, true, false}, addHide{false, true, false, true};
    struct Row {
        int32_t mode;
        TTrayActions set, minimized, restored;
    };
    const Row rows[] = {
        {0, showRemove, remove, showRemove},
        {1, showAdd, add, showAdd},
        {2, showAdd, addHide, showAdd},
        {3, showRemove, addHide, showRemove},
        {4, none, none, none},
        {255, none, none, none},
        {-1, none, none, none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(TrayActionsFor(r.mode, E::SetMode), r.set);
        EXPECT_EQ(TrayActionsFor(r.mode, E::Minimized), r.minimized);
        EXPECT_EQ(TrayActionsFor(r.mode, E::Restored), r.restored);
    }
}

TEST(TaskTray, TipIsCutAt63BytesOnAWholeCharacter) {
    EXPECT_EQ(TrayTip(std::string(70, 'a')), std::string(63, 'a'));
    EXPECT_EQ(TrayTip("short"), "short");
    // 62 ASCII bytes and a double-byte character: it would end at byte 64, so it goes.
    const std::string kana = Sj("ア");
    EXPECT_EQ(TrayTip(std::string(62, 'a') + kana + "b"), std::string(62, 'a'));
    // 61 and the character: it ends at byte 63 and stays.
    EXPECT_EQ(TrayTip(std::string(61, 'a') + kana + "bc"), std::string(61, 'a') + kana);
}

// An icon backend that records what it was asked and shows an icon when the
// desktop has a notification area.
class TRecordingTray final : public ITrayIcon {
public:
    explicit TRecordingTray(bool area) : area(area) {}
    bool Add(const std::string& tip) override {
        tips.push_back(tip);
        shown = area;
        return area;
    }
    void Remove() override { shown = false; }
    TClicks TakeClicks() override { return std::exchange(clicks, TClicks{}); }
    bool shown = false;
    std::vector<std::string> tips;
    TClicks clicks;
    bool area;  // the desktop has a notification area
};

struct Shell {
    explicit Shell(bool area) : icon(area), tray(window, icon) {
        window.Show();
        tray.SetTip("zel");
        tray.onMinimize = [this](bool m) { calls.push_back(m); };
    }
    THeadlessWindow window;
    TRecordingTray icon;
    TTaskTray tray;
    std::vector<bool> calls;
};

TEST(TaskTray, FirstPollOfAShownWindowRunsTheRestoreActionsOnce) {
    Shell s(true);
    s.tray.SetMode(1);
    s.tray.Poll();
    s.tray.Poll();
    EXPECT_EQ(s.calls, std::vector<bool>{false});
    EXPECT_TRUE(s.icon.shown);
    EXPECT_EQ(s.icon.tips, std::vector<std::string>{"zel"});  // added once
}

TEST(TaskTray, Mode2SendsTheMinimizedWindowToTheTrayAndAClickBringsItBack) {
    Shell s(true);
    s.tray.SetMode(2);
    s.tray.Poll();
    s.window.Minimize();
    s.tray.Poll();
    EXPECT_TRUE(s.icon.shown);
    EXPECT_FALSE(s.window.IsShowing());
    EXPECT_TRUE(s.tray.WindowHidden());
    s.icon.clicks.left = true;
    s.tray.Poll();
    EXPECT_TRUE(s.window.IsShowing());
    EXPECT_FALSE(s.window.IsMinimized());
    EXPECT_TRUE(s.icon.shown);
    EXPECT_EQ(s.calls, (std::vector<bool>{false, true, false}));
}

TEST(TaskTray, Mode3ShowsTheIconOnlyWhileTheWindowIsInTheTray) {
    Shell s(true);
    s.tray.SetMode(3);
    s.tray.Poll();
    EXPECT_FALSE(s.icon.shown);
    s.window.Minimize();
    s.tray.Poll();
    EXPECT_TRUE(s.icon.shown);
    EXPECT_FALSE(s.window.IsShowing());
    s.window.Restore();
    s.window.Show();
    s.tray.Poll();
    EXPECT_FALSE(s.icon.shown);
}

TEST(TaskTray, WithoutANotificationAreaTheWindowIsNeverHidden) {
    for (int32_t mode : {2, 3}) {
        SCOPED_TRACE(mode);
        Shell s(false);
        s.tray.SetMode(mode);
        s.tray.Poll();
        s.window.Minimize();
        s.tray.Poll();
        EXPECT_TRUE(s.window.IsShowing());
        EXPECT_FALSE(s.tray.WindowHidden());
        EXPECT_FALSE(s.tray.IconAdded());
    }
}

TEST(TaskTray, SettingMode0AfterMode1RemovesTheIconAndAnEqualModeDoesNothing) {
    Shell s(true);
    s.tray.SetMode(1);
    EXPECT_TRUE(s.icon.shown);
    s.tray.SetMode(1);
    EXPECT_EQ(s.icon.tips.size(), 1u);
    s.tray.SetMode(0);
    EXPECT_FALSE(s.icon.shown);
    EXPECT_TRUE(s.window.IsShowing());
    // The mode is a byte: 256 is mode 0 again.
    s.tray.SetMode(256);
    EXPECT_EQ(s.tray.Mode(), 0);
}

TEST(TaskTray, ARestartedNotificationAreaGetsTheIconBack) {
    Shell s(true);
    s.tray.SetMode(1);
    s.icon.shown = false;  // the area went away and came back empty
    s.icon.clicks.shellRestarted = true;
    s.tray.Poll();
    EXPECT_TRUE(s.icon.shown);
    EXPECT_EQ(s.icon.tips.size(), 2u);
}

TEST(TaskTray, ANotificationAreaThatGoesAwayGivesTheHiddenWindowBack) {
    Shell s(true);
    s.tray.SetMode(2);
    s.tray.Poll();
    s.window.Minimize();
    s.tray.Poll();
    ASSERT_FALSE(s.window.IsShowing());
    s.icon.shown = false;
    s.icon.area = false;
    s.icon.clicks.areaLost = true;
    s.tray.Poll();
    EXPECT_TRUE(s.window.IsShowing());
    EXPECT_FALSE(s.window.IsMinimized());
    EXPECT_FALSE(s.tray.IconAdded());
    // Minimized again with no area: it stays where the player can reach it.
    s.window.Minimize();
    s.tray.Poll();
    EXPECT_TRUE(s.window.IsShowing());
}

}  // namespace
}  // namespace zel
