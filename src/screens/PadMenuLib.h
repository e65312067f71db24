// The pad settings window ("ボタン設定") of the start-up dialog's game-pad
// page, and its file "GameData\\System\\config_pad.txt" in the writable
// folder.
//
// The file holds name=value lines (Shift-JIS, CR LF, names in any case):
//   Speed=500           pointer speed of the left stick, pixels a second
//                       (50 .. 2000; shown "(%dpix/sec)")
//   DeadZone=20         percent of the stick's travel that does nothing
//                       (0 .. 90; shown "%d ％")
//   MouseLeft=a         the pad button that is the left mouse button,
//   MouseRight=b        ... the right one,
//   MouseMiddle=none    ... the middle one,
//   WheelUp=lefttrigger     a wheel step up,
//   WheelDown=righttrigger  a wheel step down,
//   KeyEnter=none       the Enter key,
//   KeyEsc=start        Esc,
//   KeySpace=y          Space,
//   KeyCtrl=x           Ctrl,
//   KeyBackSpace=back   Backspace,
//   KeyPageUp=leftshoulder   Page Up,
//   KeyPageDown=rightshoulder  Page Down.
// Buttons are named a, b, x, y, back, guide, start, leftstick, rightstick,
// leftshoulder, rightshoulder, lefttrigger, righttrigger or none (any case).
// A missing file, a missing line or a value that does not read gives that
// setting its default; a number out of range is brought into it. A button
// the file names for one action is taken from any action left at its
// default (MouseLeft=x alone leaves Ctrl on no button); two actions the file
// itself gives one button both play. Writing keeps the lines of the file
// that are not these.
//
// The window has two pages, "マウス" (speed, dead zone and the mouse
// buttons) and "ショートカット" (the keys), each with "初期設定に戻す",
// which asks its page's question before it puts the page's assignments
// back; "OK" writes the file and hands the values to the input, "キャンセル"
// (Esc, the right button) leaves both as they were. As in the file, a button
// the player gave an action is, on "OK", taken from the actions the player
// did not touch (X made the left button no longer holds Ctrl too).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PadInput.h"
#include "screens/WidgetKit.h"

namespace zel {

class IDialogHost;

TPadSettings ParsePadSettings(std::string_view text);
// The file text of s; old: the file as it was, whose other lines are kept.
std::string FormatPadSettings(const TPadSettings& s, std::string_view old = {});
// The defaults when the file is missing or unreadable.
TPadSettings LoadPadSettingsFile(const std::string& hostPath);
// Written whole or not at all; false (err says why) on a failed write.
bool SavePadSettingsFile(const TPadSettings& s, const std::string& hostPath, std::string* err = nullptr);

struct TPadMenuParts {
    std::string file;                // the host path of config_pad.txt, read and written
    IDialogHost* dialogs = nullptr;  // the reset questions; none: no question asked
    // Where the values go once the player confirms (the running input).
    std::function<void(const TPadSettings&)> apply;
};

class TPadMenu {
public:
    enum class Step { Running, Done };
    enum Page : int32_t { Mouse = 0, Shortcut = 1 };

    TPadMenu(TPadMenuParts parts, const TKitPainter& painter);
    // Reads the file and fills the controls.
    void Open();
    Step Handle(const TKitEvent& e);
    // After Done: with "OK" the file is written and the values applied.
    // False when the file could not be written (the values apply still).
    bool Close();
    void Layout(int32_t screenWidth, int32_t screenHeight);
    void Draw(TARGB8888& canvas) const;

    bool Accepted() const { return accepted_; }
    int32_t CurrentPage() const { return page_; }
    const TPadSettings& Settings() const { return settings_; }

    struct TRow {
        std::string label;
        TRect rect;
        std::string shown;
    };
    std::vector<TRow> Rows() const;
    const std::vector<TKitButton>& Buttons() const { return buttons_; }
    const TKitPanel& Panel() const { return panel_; }
    const TKitTabs& Tabs() const { return tabs_; }

private:
    struct TControl {
        bool slider = false;
        int32_t action = -1;  // TPadAction of a choice; -1 speed, -2 dead zone
        std::string label;
        TKitSlider bar;
        TKitChoice choice;
        TRect rect;
    };
    void ShowPage(int32_t page);
    void Refill();
    void Changed(TControl& c);
    void Nudge(TControl& c, int32_t by);
    void Reset();
    Step Press(size_t button);
    std::string Shown(const TControl& c) const;

    TPadMenuParts parts_;
    const TKitPainter& painter_;
    TPadSettings settings_;
    std::array<bool, kPadActions> touched_{};
    bool accepted_ = false;
    int32_t page_ = Mouse;
    TKitPanel panel_;
    TKitTabs tabs_;
    std::vector<TControl> controls_;
    std::vector<TKitButton> buttons_;
    size_t focus_ = 1;  // 0 the tabs, 1..controls, then the buttons
    int32_t dragging_ = -1, pressed_ = -1;
    int32_t screenW_ = 800, screenH_ = 600;
};

}  // namespace zel
