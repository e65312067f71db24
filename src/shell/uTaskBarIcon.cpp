/*
 * TrayActionsFor turns the tray mode and a window event into the steps of the header's table, and
 * TTaskTray carries them out on a window and an icon. It remembers whether its icon is added and
 * whether it hid the window, so repeated steps do nothing. Poll drives it: it takes the icon's
 * clicks, then compares the window's minimized state with the last one it saw.
 */
#include "shell/uTaskBarIcon.h"

#include "base/Sjis.h"
#include "platform/TrayIcon.h"
#include "platform/Window.h"

namespace zel {

TTrayActions TrayActionsFor(int32_t mode, TTrayEvent event) {
    TTrayActions a;
    // A mode outside 0 to 3 gets no action.
    if (mode < 0 || mode > 3) return a;
    const bool iconKept = mode == 1 || mode == 2;  // the icon outside the minimized state
    switch (event) {
        case TTrayEvent::SetMode:
        case TTrayEvent::Restored:
            a.showWindow = true;
            a.addIcon = iconKept;
            a.removeIcon = !iconKept;
            break;
        case TTrayEvent::Minimized:
            a.addIcon = mode != 0;
            a.removeIcon = mode == 0;
            a.hideWindow = mode >= 2;
            break;
    }
    return a;
}

std::string TrayTip(const std::string& sjisTitle) {
    constexpr size_t kMax = 63;
    // Longer titles are cut before the first character that would end past byte 63: 62 single-byte
    // characters followed by a double-byte one keep 62 bytes.
    if (sjisTitle.size() <= kMax) return sjisTitle;
    size_t at = 0;
    while (at < sjisTitle.size()) {
        const size_t len = CharLen(sjisTitle, at);
        if (at + len > kMax) break;
        at += len;
    }
    return sjisTitle.substr(0, at);
}

TTaskTray::~TTaskTray() { RemoveIcon(); }

void TTaskTray::Act(TTrayActions a) {
    if (a.showWindow) ShowMainWindow();
    if (a.addIcon) AddIcon();
    if (a.removeIcon) RemoveIcon();
    // The hide comes after the add and only if the add took, so a failed add leaves the window
    // shown.
    if (a.hideWindow && added_) HideMainWindow();
}

void TTaskTray::SetMode(int32_t mode) {
    // The mode is compared as a byte: 257 acts as 1. Because the mode starts at 0, setting 0 first
    // does nothing.
    const auto m = static_cast<uint8_t>(mode);  // the mode is a byte
    if (m == mode_) return;
    mode_ = m;
    Act(TrayActionsFor(m, TTrayEvent::SetMode));
}

void TTaskTray::Poll() {
    // A Poll reached from its own callbacks returns at once.
    if (polling_) return;
    polling_ = true;
    const ITrayIcon::TClicks clicks = icon_.TakeClicks();
    if (clicks.areaLost) {
        // The icon went with the notification area: a window hidden behind
        // it comes back, as a click on it would bring it.
        added_ = false;
        if (hidden_) {
            ShowMainWindow();
            window_.Restore();
        }
    }
    if (clicks.shellRestarted) {
        added_ = false;
        AddIcon();
    }
    if (clicks.left) {
        ShowMainWindow();
        window_.Restore();
    }
    if (clicks.right && onMenu) onMenu();
    const bool minimized = window_.IsMinimized();
    if (minimized != lastMinimized_) {
        if (onMinimize) onMinimize(minimized);
        Act(TrayActionsFor(mode_, minimized ? TTrayEvent::Minimized : TTrayEvent::Restored));
        lastMinimized_ = minimized;
    }
    polling_ = false;
}

void TTaskTray::AddIcon() {
    if (added_) return;
    // A failed add leaves added_ false, so a later call tries again.
    added_ = icon_.Add(tip_);
}

void TTaskTray::RemoveIcon() {
    if (!added_) return;
    icon_.Remove();
    added_ = false;
}

void TTaskTray::ShowMainWindow() {
    // Shows only a window this object hid.
    if (!hidden_) return;
    hidden_ = false;
    window_.Show();
}

void TTaskTray::HideMainWindow() {
    window_.Hide();
    hidden_ = true;
}

}  // namespace zel
