// The display on a real X server (Xvfb): a window of the game's size gets
// the back buffer's rows straight through XPutImage, and what the server
// holds in the window is the back buffer. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PaintRows.h"
#include "platform/SdlDisplay.h"
#include "platform/Window.h"
#include "platform/XvfbServer.h"

// Last: Xlib's macros (None, Bool ...) would break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace zel;
using zel::test::PaintRows;
using zel::test::TXvfb;

namespace {

// Pixels of the window on the server that differ from the back buffer.
int DifferingOnTheServer(SDL_Window* window, const TDDDD7& d) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    XSync(info.info.x11.display, False);
    XImage* img = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(d.ScreenWidth()),
                            unsigned(d.ScreenHeight()), AllPlanes, ZPixmap);
    if (!img) return -1;
    int differ = 0;
    for (int y = 0; y < d.ScreenHeight(); ++y)
        for (int x = 0; x < d.ScreenWidth(); ++x)
            differ += (XGetPixel(img, x, y) & 0xFFFFFF) != (d.BackBuffer()[size_t(y * d.ScreenWidth() + x)] & 0xFFFFFF);
    XDestroyImage(img);
    return differ;
}

}  // namespace

// A window on an Xvfb of its own, through SDL's X11 driver; the other tests'
// settings come back after.
class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.Name().empty()) GTEST_SKIP() << "no Xvfb here";
        for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v != nullptr, v ? v : ""});
        }
        setenv("DISPLAY", server_.Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoUp_ = true;
        std::string err;
        window_ = TSdlWindow::Create(&err);
        ASSERT_NE(window_, nullptr) << err;
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        window_->SetClientSize(64, 48);
        window_->CentreOnDesktop();  // the server reads back only what is on its screen
    }
    void TearDown() override {
        window_.reset();
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        for (const TSaved& s : saved_) {
            if (s.set) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }
    struct TSaved {
        const char* name;
        bool set;
        std::string value;
    };
    TXvfb server_;
    std::vector<TSaved> saved_;
    bool videoUp_ = false;
    std::unique_ptr<TSdlWindow> window_;
};

TEST_F(X11Window, AWindowOfTheGamesSizeShowsTheBackBufferStraightFromIt) {
    {
        TSdlWindow* window = window_.get();
        TSdlDisplay d(window->Handle(), TSdlDisplay::TRenderer::Software);
        d.SetScreenSize(64, 48);
        ASSERT_TRUE(d.Initialize(false));
        window->Show();
        PaintRows(d, 5, 0, 48);
        d.Present(false);
        EXPECT_TRUE(d.DrawsIntoWindowSurface());
        EXPECT_TRUE(d.SendsRowsToX11());
        EXPECT_EQ(SDL_GetRenderer(window->Handle()), nullptr);
        EXPECT_EQ(d.UploadedRows(), 48);
        EXPECT_EQ(DifferingOnTheServer(window->Handle(), d), 0);

        // Only the changed rows go out, and the window holds the new picture.
        PaintRows(d, 77, 10, 13);
        d.Present(false);
        EXPECT_EQ(d.UploadedRows(), 48 + 3);
        EXPECT_EQ(DifferingOnTheServer(window->Handle(), d), 0);

        // Scaled, the renderer draws; at the game's size again the rows go
        // straight out once more, all of them.
        window->SetClientSize(128, 96);
        SDL_PumpEvents();
        PaintRows(d, 9, 0, 1);
        d.Present(false);
        EXPECT_FALSE(d.DrawsIntoWindowSurface());
        window->SetClientSize(64, 48);
        SDL_PumpEvents();
        const int64_t before = d.UploadedRows();
        PaintRows(d, 10, 0, 1);
        d.Present(false);
        EXPECT_TRUE(d.DrawsIntoWindowSurface());
        EXPECT_EQ(d.UploadedRows() - before, 48);
        EXPECT_EQ(DifferingOnTheServer(window->Handle(), d), 0);
    }
}

// A still window asks the window system for nothing between its four full
// pumps a second; an event from the server is taken in the same poll.
TEST_F(X11Window, PollingAStillWindowLeavesTheServerAloneAndTakesItsEventsAtOnce) {
    window_->Show();
    std::vector<TWindowEvent> events;
    window_->PollEvents(events);
    const int64_t before = window_->FullPumps();
    for (int i = 0; i < 30; ++i) window_->PollEvents(events);
    EXPECT_LE(window_->FullPumps() - before, 1);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_->Handle(), &info));
    XWarpPointer(info.info.x11.display, 0, info.info.x11.window, 0, 0, 0, 0, 10, 12);
    XSync(info.info.x11.display, False);
    events.clear();
    bool moved = false;
    for (int i = 0; i < 50 && !moved; ++i) {
        window_->PollEvents(events);
        for (const TWindowEvent& e : events) moved = moved || e.kind == TWindowEvent::MouseMove;
        if (!moved) SDL_Delay(2);
    }
    EXPECT_TRUE(moved);
}

// A still frame waits on the window: a quiet one lets the whole wait pass,
// and an event from the server ends it at once, to be taken by the next poll.
TEST_F(X11Window, AWaitOnTheWindowEndsWithItsFirstEvent) {
    window_->Show();
    std::vector<TWindowEvent> events;
    int quiet = -1;
    uint64_t waitedMs = 0;
    for (int i = 0; i < 20 && quiet != 0; ++i) {  // the showing's own events first
        window_->PollEvents(events);
        const uint64_t start = SDL_GetTicks64();
        quiet = window_->WaitForEvents(60);
        waitedMs = SDL_GetTicks64() - start;
    }
    ASSERT_EQ(quiet, 0);
    EXPECT_GE(waitedMs, 55u);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_->Handle(), &info));
    XWarpPointer(info.info.x11.display, 0, info.info.x11.window, 0, 0, 0, 0, 20, 22);
    XSync(info.info.x11.display, False);
    const uint64_t start = SDL_GetTicks64();
    EXPECT_EQ(window_->WaitForEvents(2000), 1);
    EXPECT_LT(SDL_GetTicks64() - start, 1000u);
    const uint64_t before = window_->EventCount();
    events.clear();
    window_->PollEvents(events);
    EXPECT_GT(window_->EventCount(), before);
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const TWindowEvent& e) { return e.kind == TWindowEvent::MouseMove; }));
}
