// The tray icon on a Linux desktop: a StatusNotifierItem on the session bus
// (the org.kde.StatusNotifierItem interface that KDE Plasma, the GNOME
// AppIndicator extension, XFCE, waybar and others show). The item is the
// object "/StatusNotifierItem" of the bus name
// "org.kde.StatusNotifierItem-<pid>-1", registered with the watcher
// org.kde.StatusNotifierWatcher.
//
// Add answers true only when a watcher runs and reports a host that shows
// items; otherwise nothing is shown and the engine keeps its window. A click
// on the icon (Activate) is a left click, the context-menu request a right
// click; a watcher that appears again asks for the icon again, one that goes
// away gives the window back (the icon it stood for is gone).
//
// The bus is read without blocking, once a frame, on a private connection.
#pragma once

#include <memory>
#include <string>

#include "platform/TrayIcon.h"

namespace zel {

// True when this session names a bus to connect to (DBUS_SESSION_BUS_ADDRESS,
// or the bus socket in $XDG_RUNTIME_DIR), so that connecting never starts one.
bool SessionBusAvailable();

class TSniTrayIcon final : public ITrayIcon {
public:
    // iconName: a themed icon name (the installed "zel").
    explicit TSniTrayIcon(std::string iconName = "zel");
    ~TSniTrayIcon() override;
    TSniTrayIcon(const TSniTrayIcon&) = delete;
    TSniTrayIcon& operator=(const TSniTrayIcon&) = delete;

    // False when there is no session bus at all.
    bool Connected() const;

    bool Add(const std::string& sjisTip) override;
    void Remove() override;
    TClicks TakeClicks() override;

    struct TImpl;

private:
    std::unique_ptr<TImpl> impl_;
};

}  // namespace zel
