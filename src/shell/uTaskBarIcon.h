// The tray icon's behaviour: what the engine does with its icon and window
// when the tray mode (TaskTrayMode) is set, when the window is minimized and
// when it is restored.
//
//   mode | setting the mode        | minimized                 | restored
//   0    | show window, no icon    | no icon                   | show window, no icon
//   1    | show window, icon       | icon                      | show window, icon
//   2    | show window, icon       | icon, hide window         | show window, icon
//   3    | show window, no icon    | icon, hide window         | show window, no icon
//   else | nothing                 | nothing                   | nothing
//
// A window is hidden only when its icon is really shown: on a desktop with no
// notification area a hidden window could never be brought back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zel {

class ITrayIcon;
class IWindow;

enum class TTrayEvent : uint8_t { SetMode, Minimized, Restored };

struct TTrayActions {
    bool showWindow = false;
    bool addIcon = false;
    bool removeIcon = false;
    bool hideWindow = false;  // after addIcon, and only when the icon is shown
    bool operator==(const TTrayActions&) const = default;
};

// The table above.
TTrayActions TrayActionsFor(int32_t mode, TTrayEvent event);

// The tip of the icon: the title cut to at most 63 bytes, never inside a
// double-byte character.
std::string TrayTip(const std::string& sjisTitle);

class TTaskTray {
public:
    // Both must outlive the tray object.
    TTaskTray(IWindow& window, ITrayIcon& icon) : window_(window), icon_(icon) {}
    ~TTaskTray();
    TTaskTray(const TTaskTray&) = delete;
    TTaskTray& operator=(const TTaskTray&) = delete;

    // Called every frame with TaskTrayMode; acts only when it changed.
    void SetMode(int32_t mode);
    int32_t Mode() const { return mode_; }
    // Looks whether the window was minimized or restored since the last
    // poll, and acts; also handles the icon's clicks.
    void Poll();

    void AddIcon();
    void RemoveIcon();
    bool IconAdded() const { return added_; }
    void ShowMainWindow();
    void HideMainWindow();
    bool WindowHidden() const { return hidden_; }

    void SetTip(const std::string& sjisTitle) { tip_ = TrayTip(sjisTitle); }
    // Called with true when the window became minimized, false when restored.
    std::function<void(bool minimized)> onMinimize;
    // The right button on the icon (the menu with its "show" item).
    std::function<void()> onMenu;

private:
    void Act(TTrayActions a);

    IWindow& window_;
    ITrayIcon& icon_;
    bool lastMinimized_ = true;  // so the first poll of a shown window runs the restore actions
    bool added_ = false;
    bool polling_ = false;
    int32_t mode_ = 0;
    bool hidden_ = false;
    std::string tip_;
};

}  // namespace zel
