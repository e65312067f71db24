// The notification-area (tray) icon of the desktop shell. The engine decides
// when the icon is shown (shell/uTaskBarIcon.h); this is only the icon itself.
// The default backend shows nothing: on a desktop without a notification area
// Add answers false, and the engine then never hides its window, which would
// leave the player no way back to it.
#pragma once

#include <string>

namespace zel {

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // Shows the icon with the tip (Shift-JIS, at most 63 bytes); true when an
    // icon is really shown now.
    virtual bool Add(const std::string& sjisTip) = 0;
    virtual void Remove() = 0;

    // What the player did with the icon since the last call.
    struct TClicks {
        bool left = false;            // released the left button on it
        bool right = false;           // released the right button on it
        bool shellRestarted = false;  // the notification area came back: add the icon again
        bool areaLost = false;        // the notification area went away, and the icon with it
    };
    virtual TClicks TakeClicks() { return {}; }
};

// No notification area.
class TNoTrayIcon final : public ITrayIcon {
public:
    bool Add(const std::string&) override { return false; }
    void Remove() override {}
};

}  // namespace zel
