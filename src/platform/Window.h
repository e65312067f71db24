// The main window: caption, client size, visibility and the event queue that
// the frame loop drains before every tick. The SDL window is the real one; the
// headless window only records what was asked of it and replays scripted events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace zel {

struct TWindowEvent {
    enum Kind : uint8_t {
        Close,  // close request from the title bar, the system menu or the tray
        Paint,  // the client area must be redrawn
        Minimized,
        Restored,
        FocusGained,
        FocusLost,
        KeyDown,  // code = virtual-key code
        KeyUp,
        MouseMove,  // x, y in client coordinates
        MouseDown,  // code 0 left, 1 right
        MouseUp,
        Wheel,  // code = wheel steps (positive away from the player)
    };
    Kind kind;
    int32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual void SetCaption(const std::string& sjisCaption) = 0;
    virtual std::string Caption() const = 0;
    // The window's icon: width x height pixels, 0xAARRGGBB, row by row.
    virtual void SetIcon(const std::vector<uint32_t>& argb, int width, int height) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void CentreOnDesktop() = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual bool IsShowing() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual void Minimize() = 0;
    // Hides the window without closing it (sent to the tray); Show brings it back.
    virtual void Hide() = 0;
    // Undoes a minimize.
    virtual void Restore() = 0;
    // Brings the window to the front and asks for the focus (another copy of
    // the game was started).
    virtual void Raise() = 0;
    // Moves pending events into out (appending).
    virtual void PollEvents(std::vector<TWindowEvent>& out) = 0;
    // Every event PollEvents has drained so far, of any kind.
    virtual uint64_t EventCount() const = 0;
    // Sleeps up to ms, ending early when the window system has something
    // for the next poll: 1 when it has (or a signal came), 0 when the time
    // ran out, -1 when this window cannot wait so (nothing slept).
    virtual int WaitForEvents(uint32_t /*ms*/) { return -1; }
};

// A window that exists only in memory. Events are queued by the caller.
class THeadlessWindow final : public IWindow {
public:
    void SetCaption(const std::string& c) override { caption_ = c; }
    std::string Caption() const override { return caption_; }
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override {
        icon_ = argb;
        iconWidth_ = width;
        iconHeight_ = height;
    }
    void SetClientSize(int w, int h) override {
        width_ = w;
        height_ = h;
    }
    void CentreOnDesktop() override {}
    void Show() override { showing_ = true; }
    void Close() override {
        showing_ = false;
        closed_ = true;
    }
    bool IsShowing() const override { return showing_; }
    bool IsActive() const override { return active_ && showing_; }
    bool IsMinimized() const override { return minimized_; }
    void Minimize() override {
        minimized_ = true;
        events_.push_back({TWindowEvent::Minimized});
    }
    void Hide() override { showing_ = false; }
    void Restore() override {
        if (!minimized_) return;
        minimized_ = false;
        events_.push_back({TWindowEvent::Restored});
    }
    void Raise() override { ++raised_; }
    void PollEvents(std::vector<TWindowEvent>& out) override {
        polled_ += events_.size();
        out.insert(out.end(), events_.begin(), events_.end());
        events_.clear();
    }
    uint64_t EventCount() const override { return polled_; }
    // A headless window has no system to wait on unless it is given one.
    int WaitForEvents(uint32_t ms) override { return waiter ? waiter(ms) : -1; }
    std::function<int(uint32_t)> waiter;

    void Queue(TWindowEvent e) { events_.push_back(e); }
    void SetActive(bool a) { active_ = a; }
    void SetMinimized(bool m) { minimized_ = m; }
    bool WasClosed() const { return closed_; }
    int TimesRaised() const { return raised_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Icon() const { return icon_; }
    int IconWidth() const { return iconWidth_; }
    int IconHeight() const { return iconHeight_; }

private:
    std::string caption_;
    std::vector<uint32_t> icon_;
    int iconWidth_ = 0, iconHeight_ = 0;
    int width_ = 0, height_ = 0;
    bool showing_ = false, active_ = true, minimized_ = false, closed_ = false;
    int raised_ = 0;
    uint64_t polled_ = 0;
    std::deque<TWindowEvent> events_;
};

// An SDL2 window. The window is created hidden at construction and shown by Show.
class TSdlWindow final : public IWindow {
public:
    // Returns nullptr (and the SDL error in err) when no window can be made.
    static std::unique_ptr<TSdlWindow> Create(std::string* err);
    ~TSdlWindow() override;
    TSdlWindow(const TSdlWindow&) = delete;
    TSdlWindow& operator=(const TSdlWindow&) = delete;

    void SetCaption(const std::string& c) override;
    std::string Caption() const override { return caption_; }
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override;
    void SetClientSize(int w, int h) override;
    void CentreOnDesktop() override;
    void Show() override;
    void Close() override;
    bool IsShowing() const override { return showing_; }
    bool IsActive() const override;
    bool IsMinimized() const override;
    void Minimize() override;
    void Hide() override;
    void Restore() override;
    void Raise() override;
    void PollEvents(std::vector<TWindowEvent>& out) override;
    uint64_t EventCount() const override { return events_; }
    // Waits on the X connection; -1 without one, or while a pad is open
    // (pads are read by polling).
    int WaitForEvents(uint32_t ms) override;

    SDL_Window* Handle() const { return window_; }
    // Sees every SDL event PollEvents drains, before it is turned into
    // window events (the input mapping reads keys, buttons and pads here).
    std::function<void(const SDL_Event&)> rawEvents;

    // How many polls asked the window system for its events (tests).
    int64_t FullPumps() const { return fullPumps_; }

private:
    explicit TSdlWindow(SDL_Window* w);
    // Whether this poll must ask SDL to gather events (see PollEvents).
    bool NeedsPump();
    SDL_Window* window_;
    std::string caption_;
    bool showing_ = false;
    void* xDisplay_ = nullptr;  // the X11 connection, when the window is X11's
    int xFd_ = -1;
    uint64_t lastPumpMs_ = 0;
    int64_t fullPumps_ = 0;
    uint64_t events_ = 0;
};

}  // namespace zel
