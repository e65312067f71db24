/*
 * Drives TZelMenu through TFakeMenuHost, which serves layout files from a map, counts reads, and
 * records variable writes and the labels it is asked to run. LayoutOf builds one button per action
 * with 10-pixel hit boxes side by side, so a release at x 5 hits button 0 and one at x 15 hits
 * button 1. Each test opens the menu, feeds input through Update with a frame time, and checks
 * locks, checked states, result codes, the remaining mute, the loaded layout or the drawn frame.
 * The host's Input hands a release or cancel to one read only.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "screens/ZelMenuLib.h"

namespace zel {
namespace {

// Hit uses the hit box as screen coordinates, with no position. Draw fills the box opaque red so a
// frame test can find the button's pixels.
class TFakeEntry final : public IMenuEntry {
public:
    explicit TFakeEntry(TRect hit) : hit_(hit) {}
    void Reset() override { hidden = false; }
    void SetLocked(bool l) override { locked = l; }
    bool Locked() const override { return locked; }
    void SetChecked(bool c) override { checked = c; }
    bool Checked() const override { return checked; }
    void Hover(int32_t, int32_t) override {}
    bool Hit(int32_t x, int32_t y) const override {
        return x >= hit_.left && x < hit_.right && y >= hit_.top && y < hit_.bottom;
    }
    void Hide() override { hidden = true; }
    void Advance(int32_t) override {}
    void Draw(TARGB8888& frame) const override {
        frame.FillRect(hit_.left, hit_.top, hit_.right, hit_.bottom, 0xFFFF0000u);
    }
    bool locked = false, checked = false, hidden = false;

private:
    TRect hit_;
};

class TFakeMenuHost final : public IMenuHost {
public:
    std::map<std::string, std::string> files;
    std::string layoutName;
    uint32_t locks = 0;
    bool modesAllowed = true, sceneReturn = true, sceneSkip = true;
    std::map<std::string, bool> saves;
    std::map<std::string, int32_t> vars;
    std::vector<std::string> labels;
    TMenuInput input;
    // Counts every ReadGameFile call, so a test can see whether an unchanged layout was read
    // again.
    int reads = 0;

    std::string LayoutName() const override { return layoutName; }
    bool GameFileExists(const std::string& p) override { return files.count(p) != 0; }
    std::optional<std::string> ReadGameFile(const std::string& p) override {
        ++reads;
        auto it = files.find(p);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool CaptureScreen(TARGB8888& into) override {
        into.NewImage(64, 48, 0x00204060u);
        return true;
    }
    // The menulock bits in force; 0 means none.
    uint32_t LockBits() const override { return locks; }
    bool PlayModeAllowed(const std::string&) const override { return modesAllowed; }
    bool SceneReturnPossible() const override { return sceneReturn; }
    bool SceneSkipSwitch() const override { return sceneSkip; }
    bool SaveFileExists(const std::string& n) const override { return saves.count(n) != 0; }
    std::optional<int32_t> ReadVariable(const std::string& n) override {
        auto it = vars.find(n);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    }
    void WriteVariable(const std::string& n, int32_t v) override { vars[n] = v; }
    void RunLabel(const std::string& l) override { labels.push_back(l); }
    // A release or cancel reaches one read of Input only; the pointer position stays.
    TMenuInput Input() override {
        TMenuInput i = input;
        input.leftReleased = input.cancel = false;
        return i;
    }
    std::unique_ptr<IMenuEntry> MakeEntry(const std::string&, const std::string&, int32_t, int32_t, int32_t,
                                          const TRect& hit) override {
        return std::make_unique<TFakeEntry>(hit);
    }
    TARGB8888* DrawTarget() override { return nullptr; }
};

// A layout of one button per action, each 10 pixels wide at x = 10 i.
std::string LayoutOf(const std::vector<std::string>& actions, const std::string& extra = "") {
    // Lines end in \r\n, and extra goes right after ButtonCount. Button i's hit box spans x 10 i
    // to 10 i + 10 and y 0 to 10.
    std::string s = "ButtonCount=" + std::to_string(actions.size()) + "\r\n" + extra;
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string k = "btn[" + std::to_string(i) + "].";
        s += k + "Action=" + actions[i] + "\r\n" + k + "Filename=a.png,b.png\r\n" + k +
             "HitSize=" + std::to_string(10 * i) + ",0," + std::to_string(10 * i + 10) + ",10\r\n";
    }
    return s;
}

const char* const kLayout = "System\\Menu\\Layout.dat";

// Each action is the only button of a fresh menu. A lock bit locks only its own actions (exit is
// locked by Reset but not by Menu), cancel stays free even under 0xFFFF, script needs a label, and
// value needs a variable that exists.
TEST(Menu, LockTable) {
    struct Case {
        const char* action;
        uint32_t locks;
        bool locked;
    };
    const Case cases[] = {
        {"load", menulock::Load, true},     {"load", menulock::Save, false},
        {"save", menulock::Save, true},     {"quicksave", menulock::Save, true},
        {"log", menulock::Log, true},       {"view", menulock::View, true},
        {"screen", menulock::Screen, true}, {"config", menulock::Config, true},
        {"reset", menulock::Reset, true},   {"exit", menulock::Reset, true},
        {"exit", menulock::Menu, false},    {"sceneskipload", menulock::Jump, true},
        {"sceneskipnoload", 0, false},      {"quickload", menulock::Load, true},
        {"cancel", 0xFFFF, false},          {"script", 0, true},
        {"script:*label", 0, false},        {"value", 0, true},
        {"value:missing", 0, true},         {"value:flag", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TFakeMenuHost host;
        host.files[kLayout] = LayoutOf({c.action});
        host.locks = c.locks;
        // flag exists for value:flag, while value:missing finds no variable and stays locked.
        host.vars["flag"] = 3;
        host.saves["QuickSaveData.svd"] = true;
        TZelMenu menu(host);
        menu.OpenMenu();
        ASSERT_EQ(menu.ButtonCount(), 1u);
        EXPECT_EQ(menu.Button(0).Locked(), c.locked);
    }
    // The predicates of the interpreter.
    struct Pred {
        const char* action;
        void (*set)(TFakeMenuHost&);
    };
    // Each action is locked when the host predicate it depends on says no; selectload is locked
    // because saves holds no selection save.
    const Pred preds[] = {
        {"skip", [](TFakeMenuHost& h) { h.modesAllowed = false; }},
        {"auto", [](TFakeMenuHost& h) { h.modesAllowed = false; }},
        {"logskip", [](TFakeMenuHost& h) { h.modesAllowed = false; }},
        {"scenereturn", [](TFakeMenuHost& h) { h.sceneReturn = false; }},
        {"sceneskipload", [](TFakeMenuHost& h) { h.sceneSkip = false; }},
        {"selectload", [](TFakeMenuHost&) {}},  // no selection save
    };
    for (const Pred& p : preds) {
        SCOPED_TRACE(p.action);
        TFakeMenuHost host;
        host.files[kLayout] = LayoutOf({p.action});
        p.set(host);
        TZelMenu menu(host);
        menu.OpenMenu();
        EXPECT_TRUE(menu.Button(0).Locked());
    }
}

TEST(Menu, ResultCodesAndMuteTimes) {
    EXPECT_EQ(MenuResultCode("cancel"), 1);
    EXPECT_EQ(MenuResultCode("save"), 3);
    EXPECT_EQ(MenuResultCode("config"), 11);
    EXPECT_EQ(MenuResultCode("sceneskipnoload"), 19);
    // script has code 0: no result.
    EXPECT_EQ(MenuResultCode("script"), 0);
    TFakeMenuHost host;
    host.files[kLayout] = LayoutOf(
        {"load", "SAVE"}, "BeginMuteTime=100\r\nClickMuteTime=50\r\nEndMuteTime=30\r\nBlendColor=$80000000\r\n");
    TZelMenu menu(host);
    menu.OpenMenu();
    EXPECT_EQ(menu.BlendColour(), 0x80000000u);
    EXPECT_EQ(menu.RemainingMute(), 100);
    // A click during the begin mute does nothing.
    host.input = {15, 5, true, false};
    // The first Update(60) leaves 40 ms of the 100 ms begin mute and brings no result. The second,
    // 120 ms in, records code 3 and starts the 50 ms click mute.
    EXPECT_EQ(menu.Update(60), 0);
    EXPECT_EQ(menu.ResultCode(), 0);
    EXPECT_EQ(menu.Update(60), 0);  // mute over: the click of this frame counts
    EXPECT_EQ(menu.ResultCode(), 3);
    EXPECT_EQ(menu.RemainingMute(), 50);
    // 30 ms leaves 20 of the click mute; the next 30 runs it out and delivers 3.
    EXPECT_EQ(menu.Update(30), 0);
    EXPECT_EQ(menu.Update(30), 3);  // delivered once the click mute has run out
    // Cancel: result 1 after the end mute, everything hidden.
    menu.Close();
    menu.OpenMenu();
    EXPECT_EQ(menu.ResultCode(), 0);
    // 100 ms uses up the begin mute so the cancel is taken.
    menu.Update(100);
    host.input.cancel = true;
    EXPECT_EQ(menu.Update(10), 0);
    // Cancel starts the 30 ms end mute and hides the buttons; 40 ms more runs it out and returns
    // 1.
    EXPECT_EQ(menu.RemainingMute(), 30);
    EXPECT_TRUE(static_cast<TFakeEntry&>(menu.Button(0)).hidden);
    EXPECT_EQ(menu.Update(40), 1);
    // Clicks on a locked button do nothing.
    host.locks = menulock::Save;
    // Reopened with Save locked, the SAVE button at x 15 takes no click.
    menu.OpenMenu();
    menu.Update(100);
    host.input = {15, 5, true, false};
    menu.Update(10);
    EXPECT_EQ(menu.ResultCode(), 0);
}

TEST(Menu, ValueTogglesAndScriptRuns) {
    TFakeMenuHost host;
    host.files[kLayout] = LayoutOf({"value:Flag", "script:*OnMenu"});
    // value:Flag reads the variable as flag, and 7 counts as checked. Each click flips it between
    // 0 and 1, with the check following; the 7 is not restored.
    host.vars["flag"] = 7;
    TZelMenu menu(host);
    menu.OpenMenu();
    EXPECT_TRUE(menu.Button(0).Checked());
    host.input = {5, 5, true, false};
    EXPECT_EQ(menu.Update(10), 0);
    EXPECT_EQ(host.vars["flag"], 0);
    EXPECT_FALSE(menu.Button(0).Checked());
    host.input = {5, 5, true, false};
    menu.Update(10);
    EXPECT_EQ(host.vars["flag"], 1);
    EXPECT_TRUE(menu.Button(0).Checked());
    EXPECT_EQ(menu.Update(10), 0);  // no result: the menu stays open
    EXPECT_TRUE(menu.IsOpen());
    // The script button runs its label, lower-cased, through the host and gives no result, so the
    // menu stays open.
    host.input = {15, 5, true, false};
    menu.Update(10);
    ASSERT_EQ(host.labels.size(), 1u);
    EXPECT_EQ(host.labels[0], "*onmenu");
}

// Reopening with the same layout reads no file again, yet evaluates the locks against the new
// bits.
TEST(Menu, UnchangedLayoutKeptButLocksEvaluatedAgain) {
    TFakeMenuHost host;
    host.files[kLayout] = LayoutOf({"save"});
    host.files["System\\Menu\\Other.dat"] = LayoutOf({"load", "log"});
    TZelMenu menu(host);
    menu.OpenMenu();
    EXPECT_FALSE(menu.Button(0).Locked());
    menu.Close();
    host.locks = menulock::Save;
    menu.OpenMenu();
    EXPECT_EQ(menu.LayoutLoads(), 1);
    EXPECT_EQ(host.reads, 1);
    EXPECT_TRUE(menu.Button(0).Locked());
    // A missing named layout falls back to Layout.dat: still the same file.
    host.layoutName = "Missing.dat";
    menu.OpenMenu();
    EXPECT_EQ(menu.LayoutLoads(), 1);
    host.layoutName = "Other.dat";
    // A different named layout that exists is loaded, counting a second load.
    menu.OpenMenu();
    EXPECT_EQ(menu.LayoutLoads(), 2);
    EXPECT_EQ(menu.ButtonCount(), 2u);
    EXPECT_EQ(menu.LoadedPath(), "System\\Menu\\Other.dat");
}

TEST(Menu, CountsBoundedByTheLayout) {
    TFakeMenuHost host;
    // A count far beyond the entries written: only the entries there are.
    host.files[kLayout] = "ButtonCount=2000000000\r\nImageCount=-5\r\nbtn[0].Action=save\r\nbtn[2].Action=load\r\n";
    TZelMenu menu(host);
    menu.OpenMenu();
    EXPECT_EQ(menu.ButtonCount(), 3u);
    EXPECT_EQ(menu.ImageCount(), 0u);
    EXPECT_EQ(menu.Action(1), "");
    // No layout at all: a menu with no buttons that can only be cancelled.
    TFakeMenuHost empty;
    TZelMenu none(empty);
    none.OpenMenu();
    EXPECT_EQ(none.ButtonCount(), 0u);
    // Without any layout a cancel still closes, its 1 coming on the Update after the cancel.
    empty.input.cancel = true;
    EXPECT_EQ(none.Update(10), 0);
    EXPECT_EQ(none.Update(10), 1);
}

TEST(Menu, BackdropIsOpaqueAndBlended) {
    TFakeMenuHost host;
    host.files[kLayout] = LayoutOf({"save"}, "BlendColor=$80000000\r\n");
    TZelMenu menu(host);
    menu.OpenMenu();
    TARGB8888 frame;
    // The capture is 0x204060 with alpha 0. BlendColor black at alpha 0x80 over it leaves a little
    // under half of each channel (0x20 to 0x0F, 0x40 to 0x1F, 0x60 to 0x2F), with alpha set to
    // 0xFF. Pixel 40,40 lies outside the button's 0..10 box.
    frame.NewImage(64, 48, 0);
    menu.DrawMenu(frame);
    EXPECT_EQ(frame.Pixel(40, 40), 0xFF0F1F2Fu);  // half of 0x204060 over black, kept opaque
    EXPECT_EQ(frame.Pixel(5, 5), 0xFFFF0000u);    // the button over it
}

}  // namespace
}  // namespace zel
