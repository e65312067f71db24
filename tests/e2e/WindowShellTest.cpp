// The window shell as a player and a desktop meet it: a windowed zel (SDL's
// dummy video driver, not --headless) that gets SIGTERM, SIGINT or SIGHUP
// ends at once, as a confirmed close does, with its settings and system data
// written; a second zel on the same game ends quietly and asks the first to
// raise its window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../platform/FakeStatusWatcher.h"
#include "../platform/XvfbServer.h"
#include "E2eSupport.h"
#include "base/AtomicFile.h"

// Last: Xlib's macros (None, Bool ...) would break the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace zel::e2e;
using Clock = std::chrono::steady_clock;

namespace {

// A game that waits a tenth of a second in a loop for ever, counting.
bool MakeWaitingGame(const fs::path& root, const std::string& title = "shell") {
    std::string err;
    return PackTexts(root,
                     {{"system\\etc\\Game.dat", "GameTitle=" + title + "\r\nConfigStartupSkip=TRUE\r\nFPSLimit=40\r\n"},
                      {"StartUp.s",
                       "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,int,n\r\n\\for\r\n\\cal,n=n+1\r\n"
                       "\\wait,100\r\n\\next\r\n"}},
                     &err);
}

// Starts zel on ROOT with ARGS, its output in LOG, the lock folder RUNTIME.
// DISPLAY (when given) is an X server the window opens on.
pid_t StartZel(const fs::path& root, const fs::path& log, const fs::path& runtime,
               const std::vector<std::string>& args = {}, const std::string& display = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::setenv("SDL_VIDEODRIVER", display.empty() ? "dummy" : "x11", 1);
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The leak check at exit is not what these runs time.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<const char*> argv{ZEL_BIN};
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back(root.c_str());
        argv.push_back(nullptr);
        ::execv(ZEL_BIN, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    return pid;
}

// Waits up to LIMIT for PID to end; its exit status, or -1 (still running:
// it is killed) or -2 (ended by a signal).
int WaitFor(pid_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds* took = nullptr) {
    const auto start = Clock::now();
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (Clock::now() - start > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (took) *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Waits until PATH exists (the engine has come that far); false when it does
// not come, or PID ended first.
bool WaitForFile(const fs::path& path, std::chrono::seconds limit, pid_t pid) {
    const auto start = Clock::now();
    while (!fs::exists(path)) {
        int status = 0;
        if (Clock::now() - start > limit || ::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string Read(const fs::path& p) {
    std::string s;
    zel::ReadWholeFile(p.string(), s);
    return s;
}

TEST(WindowShell, QuitSignalEndsTheGameAtOnceWithSettingsAndSystemDataWritten) {
    struct Case {
        int sig;
        bool headless;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.headless ? " headless" : " windowed"));
        const fs::path work = WorkFolder("signal" + std::to_string(c.sig) + (c.headless ? "h" : "w"));
        const fs::path root = work / "game";
        ASSERT_TRUE(MakeWaitingGame(root));
        const fs::path config = root / "GameData" / "System" / "config.txt";
        const fs::path system = root / "SaveData" / "SystemData.dat";
        const std::vector<std::string> args =
            c.headless ? std::vector<std::string>{"--headless", "--frames", "100000000", "--step", "25"}
                       : std::vector<std::string>{};
        const pid_t pid = StartZel(root, work / "log.txt", work, args);
        ASSERT_GT(pid, 0);
        // Start-up writes the settings once; they are taken away so that only
        // the shutdown can write them again.
        ASSERT_TRUE(WaitForFile(config, std::chrono::seconds(30), pid)) << Read(work / "log.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(fs::remove(config));
        // A headless run's clock outruns the wall's: its minute's save of the
        // system data may already have come (and, the data unchanged since,
        // comes no more). Taken away too, only the shutdown can write it.
        std::error_code ec;
        fs::remove(system, ec);
        ASSERT_FALSE(fs::exists(system));
        ::kill(pid, c.sig);
        std::chrono::milliseconds took{0};
        EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10), &took), 0) << Read(work / "log.txt");
        EXPECT_LT(took.count(), 1000);
        EXPECT_TRUE(fs::exists(config)) << "the settings were not written";
        EXPECT_EQ(Read(system).size() > 12, true) << "the system data was not written";
        EXPECT_EQ(Read(work / "log.txt"), "");
        fs::remove_all(work);
    }
}

TEST(WindowShell, ASecondCopyOfTheGameEndsQuietlyAndRaisesTheFirst) {
    const fs::path work = WorkFolder("instance");
    const fs::path root = work / "game", other = work / "other";
    ASSERT_TRUE(MakeWaitingGame(root));
    ASSERT_TRUE(MakeWaitingGame(other, "other"));
    const pid_t first = StartZel(root, work / "first.txt", work);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForFile(root / "GameData" / "System" / "config.txt", std::chrono::seconds(30), first))
        << Read(work / "first.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const pid_t second = StartZel(root, work / "second.txt", work);
    EXPECT_EQ(WaitFor(second, std::chrono::seconds(20)), 0);
    EXPECT_EQ(Read(work / "second.txt"), "");  // nothing shown or written
    const auto start = Clock::now();
    while (Read(work / "first.txt").find("started again") == std::string::npos &&
           Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(Read(work / "first.txt").find("zel: the game was started again; its window is raised"),
              std::string::npos);

    // Another game runs beside it, and a headless run never takes the guard.
    const pid_t third = StartZel(other, work / "third.txt", work);
    EXPECT_TRUE(WaitForFile(other / "GameData" / "System" / "config.txt", std::chrono::seconds(30), third));
    int status = 0;
    EXPECT_EQ(::waitpid(third, &status, WNOHANG), 0) << Read(work / "third.txt");
    const RunResult headless = RunPacked(root, work, {.frames = 3});
    EXPECT_EQ(headless.status, 0) << headless.err;

    for (const pid_t pid : {first, third}) {
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10)), 0);
    }
    // With the first gone, the game starts again (and keeps running).
    const pid_t again = StartZel(root, work / "again.txt", work);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(::waitpid(again, &status, WNOHANG), 0) << Read(work / "again.txt");
    ::kill(again, SIGTERM);
    EXPECT_EQ(WaitFor(again, std::chrono::seconds(10)), 0) << Read(work / "again.txt");
    fs::remove_all(work);
}

// A question open in the window does not keep a quit signal waiting: the
// game asks whether to quit (and, answered either way, would end by itself
// at once); the signal closes the question and ends the game.
TEST(WindowShell, QuitSignalClosesAnOpenQuestion) {
    const fs::path work = WorkFolder("signalquestion");
    const fs::path root = work / "game";
    std::string err;
    ASSERT_TRUE(PackTexts(root,
                          {{"system\\etc\\Game.dat", "GameTitle=question\r\nConfigStartupSkip=TRUE\r\nFPSLimit=40\r\n"},
                           {"system\\etc\\Message.txt", "EXIT_Text=Quit the game?\r\nEXIT_Yes=Yes\r\nEXIT_no=No\r\n"},
                           {"StartUp.s",
                            "@@reset\r\n\\go,@@top\r\n@@top\r\n\\gvar,sys,sy\r\n\\scp,sy\r\n\\ee\r\n"
                            "\\wait,100\r\n\\e\r\n"}},
                          &err))
        << err;
    const fs::path config = root / "GameData" / "System" / "config.txt";
    const pid_t pid = StartZel(root, work / "log.txt", work);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(config, std::chrono::seconds(30), pid)) << Read(work / "log.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the question did not wait: " << Read(work / "log.txt");
    ASSERT_TRUE(fs::remove(config));
    ::kill(pid, SIGTERM);
    std::chrono::milliseconds took{0};
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10), &took), 0) << Read(work / "log.txt");
    EXPECT_LT(took.count(), 1000);
    EXPECT_TRUE(fs::exists(config));
    EXPECT_TRUE(fs::exists(root / "SaveData" / "SystemData.dat"));
    fs::remove_all(work);
}

// With TaskTrayMode 1 the windowed engine shows its icon where the desktop
// has a notification area: a StatusNotifierItem registered with the watcher
// of the session bus, titled with the game, gone when the game ends.
TEST(WindowShell, TrayIconShowsOnTheSessionBus) {
    ASSERT_FALSE(zel::test::Bus().address.empty()) << "dbus-daemon did not start";
    zel::test::FakeWatcher watcher(true);
    const fs::path work = WorkFolder("trayicon");
    const fs::path root = work / "game";
    ASSERT_TRUE(MakeWaitingGame(root, "tray"));
    fs::create_directories(root / "GameData" / "System");
    ASSERT_TRUE(zel::AtomicWriteFile((root / "GameData" / "System" / "config.txt").string(), "TaskTrayMode=1\r\n"));
    const pid_t pid = StartZel(root, work / "log.txt", work);
    ASSERT_GT(pid, 0);
    const auto start = Clock::now();
    while (watcher.Items().empty() && Clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string service = "org.kde.StatusNotifierItem-" + std::to_string(pid) + "-1";
    EXPECT_EQ(watcher.Items(), std::vector<std::string>{service}) << Read(work / "log.txt");
    EXPECT_EQ(zel::test::CallItem(service, zel::test::kProps, "Get", {"org.kde.StatusNotifierItem", "Title"}, false),
              "tray");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10)), 0) << Read(work / "log.txt");
    EXPECT_FALSE(zel::test::NameHasOwner(service));
    fs::remove_all(work);
}

}  // namespace

namespace {

// The caption of the first top-level window on D that has one, and that window.
std::string TopCaption(Display* d, Window* which) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    std::string caption;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return caption;
    for (unsigned i = 0; i < n && caption.empty(); ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            caption = name;
            *which = children[i];
        }
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return caption;
}

int CaptionNumber(const std::string& caption) {
    return !caption.empty() && caption.find_first_not_of("0123456789") == std::string::npos ? std::stoi(caption) : -1;
}

}  // namespace

// A still picture in a real window: after a second with no change and no
// event, the engine runs five frames a second (the caption's frame rate says
// so); a pointer moving over the window brings the game's frame rate back at
// once, and a still second brings the five back.
TEST(WindowShell, AStillPictureRunsFewFramesUntilThePlayerMoves) {
    zel::test::TXvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "no Xvfb here";
    const fs::path work = WorkFolder("stillpace");
    const fs::path root = work / "game";
    std::string err;
    ASSERT_TRUE(PackTexts(root,
                          {{"system\\etc\\Game.dat",
                            "GameTitle=still\r\nConfigStartupSkip=TRUE\r\nFPSLimit=40\r\nFormCaption=%%%fps\r\n"},
                           {"StartUp.s", "@@reset\r\n\\go,@@top\r\n@@top\r\n\\btn,1\r\n\\jmp,@@top\r\n"}},
                          &err))
        << err;
    const pid_t pid = StartZel(root, work / "log.txt", work, {}, server.Name());
    ASSERT_GT(pid, 0);
    Display* d = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(d, nullptr);
    Window window = 0;
    // Polls the caption until WANTED holds or LIMIT passes; the last number seen.
    auto awaitRate = [&](auto wanted, std::chrono::seconds limit, auto whilePolling) {
        const auto start = Clock::now();
        int rate = -1;
        while (Clock::now() - start < limit) {
            whilePolling();
            rate = CaptionNumber(TopCaption(d, &window));
            if (rate >= 0 && wanted(rate)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return rate;
    };
    auto nothing = [] {};
    int rate = awaitRate([](int r) { return r <= 5; }, std::chrono::seconds(40), nothing);
    EXPECT_LE(rate, 5) << "still, the frames should come five a second; " << Read(work / "log.txt");
    EXPECT_GE(rate, 1);
    int step = 0;
    auto movePointer = [&] {
        if (!window) return;
        ++step;
        XWarpPointer(d, 0, window, 0, 0, 0, 0, 10 + step % 50, 10 + step % 30);
        XFlush(d);
    };
    rate = awaitRate([](int r) { return r >= 10; }, std::chrono::seconds(10), movePointer);
    EXPECT_GE(rate, 10) << "a moving pointer should bring the frame limit back";
    rate = awaitRate([](int r) { return r <= 5; }, std::chrono::seconds(10), nothing);
    EXPECT_LE(rate, 5) << "still again, five frames a second again";
    XCloseDisplay(d);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10)), 0) << Read(work / "log.txt");
    fs::remove_all(work);
}
