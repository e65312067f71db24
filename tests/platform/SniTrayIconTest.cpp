// The StatusNotifierItem tray icon on a private session bus (a dbus-daemon of
// the test's own) with a stand-in watcher: no watcher or no host means no
// icon; a registered item answers its properties and takes clicks; a watcher
// that goes away takes the icon with it, and one that comes back asks again.
#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Sjis.h"
#include "platform/FakeStatusWatcher.h"
#include "platform/SniTrayIcon.h"

namespace zel {
namespace {

using namespace zel::test;

// Runs call on another thread while the icon reads the bus, as the frame
// loop does; returns what the call returned and what the icon saw.
template <typename F>
auto WhilePumping(TSniTrayIcon& icon, ITrayIcon::TClicks& seen, F call) {
    auto f = std::async(std::launch::async, call);
    while (f.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        const ITrayIcon::TClicks c = icon.TakeClicks();
        seen.left |= c.left;
        seen.right |= c.right;
        seen.shellRestarted |= c.shellRestarted;
        seen.areaLost |= c.areaLost;
    }
    const ITrayIcon::TClicks c = icon.TakeClicks();
    seen.left |= c.left;
    seen.right |= c.right;
    return f.get();
}

TEST(SniTrayIcon, ShowsAnIconOnlyWhereAHostShowsItems) {
    ASSERT_FALSE(Bus().address.empty()) << "dbus-daemon did not start";
    const std::string service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    TSniTrayIcon icon;
    ASSERT_TRUE(icon.Connected());
    EXPECT_FALSE(icon.Add("zel")) << "no watcher";
    {
        FakeWatcher noHost(false);
        EXPECT_FALSE(icon.Add("zel")) << "a watcher without a host";
    }
    ITrayIcon::TClicks seen;
    auto watcher = std::make_unique<FakeWatcher>(true);
    // The watcher's arrival is news to an icon the engine wants.
    WhilePumping(icon, seen, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    });
    EXPECT_TRUE(seen.shellRestarted);
    seen = {};
    ASSERT_TRUE(icon.Add(Sj("ゲームの題")));
    EXPECT_EQ(watcher->Items(), std::vector<std::string>{service});

    // The host reads the title (UTF-8) and the icon name; a click and the menu button arrive.
    EXPECT_EQ(WhilePumping(icon, seen,
                           [&] {
                               return CallItem(service, kProps, "Get", {"org.kde.StatusNotifierItem", "Title"}, false);
                           }),
              "ゲームの題");
    EXPECT_EQ(
        WhilePumping(icon, seen,
                     [&] {
                         return CallItem(service, kProps, "Get", {"org.kde.StatusNotifierItem", "IconName"}, false);
                     }),
        "zel");
    EXPECT_EQ(
        WhilePumping(icon, seen, [&] { return CallItem(service, "org.kde.StatusNotifierItem", "Activate", {}, true); }),
        "");
    EXPECT_TRUE(seen.left);
    EXPECT_FALSE(seen.right);
    WhilePumping(icon, seen, [&] { return CallItem(service, "org.kde.StatusNotifierItem", "ContextMenu", {}, true); });
    EXPECT_TRUE(seen.right);

    // The watcher goes: the icon is gone with it.
    seen = {};
    watcher.reset();
    WhilePumping(icon, seen, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    });
    EXPECT_TRUE(seen.areaLost);

    // Removed, the item leaves the bus.
    watcher = std::make_unique<FakeWatcher>(true);
    ASSERT_TRUE(icon.Add("zel"));
    EXPECT_TRUE(NameHasOwner(service));
    icon.Remove();
    EXPECT_FALSE(NameHasOwner(service));
}

}  // namespace
}  // namespace zel
