/*
 * Drives TMainWindow over headless platform parts: a fixed clock, window, scripted dialogs,
 * display and null sound. Game files come from an in-memory map, and TEngineFactory supplies fake
 * script and movie parts. Idle runs start-up on its first call and one loop pass on each later
 * call, and it returns false once the window has closed. Settings, messages and the error log are
 * process-wide, so every window construction resets them first, and tests that raise errors clear
 * them again afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "FakeParts.h"
#include "base/ErrorLog.h"
#include "base/Sjis.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/HeadlessDisplay.h"
#include "platform/TrayIcon.h"
#include "platform/Window.h"
#include "shell/MainWindow.h"
#include "shell/SystemConfigLib.h"

using namespace zel;
using namespace zel::test;

namespace {

// Game storage over an in-memory map of game paths.
struct MapStorage : IGameStorage {
    std::map<std::string, std::string> files;
    bool packs = true;
    // Lookups lower the asked path, so entries must be stored under lowercase keys to be found.
    bool GameFileExists(std::string_view p) override { return files.count(AsciiLower(p)) != 0; }
    std::unique_ptr<TMemoryStream> OpenGameFile(std::string_view p) override {
        auto it = files.find(AsciiLower(p));
        return it == files.end() ? nullptr : std::make_unique<TMemoryStream>(it->second);
    }
    // A false here fails start-up with the first fatal message of FatalMessagesStopTheStart.
    bool OpenGamePacks(const std::string&) override { return packs; }
    std::string ResolveGameFile(std::string_view p) override { return GameFileExists(p) ? std::string(p) : ""; }
    void CloseGamePacks() override {}
    void SetPackChecksumCheck(bool, std::function<void()>) override {}
    void SetPseudoFileHooks(std::function<bool(const std::string&)>,
                            std::function<std::unique_ptr<TMemoryStream>(const std::string&)>) override {}
};

struct App {
    TFixedStepClock clock;
    THeadlessWindow window;
    TScriptedDialogHost dialogs;
    THeadlessDisplay display;
    TNullSoundDevice sound;
    // These pointers do not own their objects. The factory lambdas fill them in when the window
    // builds its parts, and they stay valid while the window lives.
    FakeScript* game = nullptr;
    FakeMovie* movie = nullptr;
    // Tests append lines to this or clear the map to change what start-up finds.
    std::map<std::string, std::string> files{{"system\\etc\\game.dat",
                                              "GameTitle=Test\r\nScreenWidth=320\r\n"
                                              "ScreenHeight=240\r\nConfigStartupSkip=TRUE\r\n"}};
    bool packs = true;
    bool withScripts = true;
    ITrayIcon* tray = nullptr;

    // The lambdas capture this and read files, packs and withScripts when the window calls them,
    // not when they are defined.
    std::unique_ptr<TMainWindow> Make() {
        ActiveSettings() = TSystemData();
        Messages().Load("");
        ClearErrors();
        SetErrorFlag(false);
        TEngineFactory f;
        f.makeStorage = [this] {
            auto s = std::make_unique<MapStorage>();
            s->files = files;
            s->packs = packs;
            return s;
        };
        f.makeParts = [this](IGameStorage&, const TPlatform&) {
            TZelSystemParts p;
            // Without makeScript set, start-up fails with EngineSetupERROR.
            if (withScripts)
                p.makeScript = [this](TZelSystem&, IEngineScript* parent) {
                    auto s = std::make_unique<FakeScript>();
                    // Only the script made without a parent is the game script that tests read.
                    if (!parent) game = s.get();
                    return s;
                };
            auto mv = std::make_unique<FakeMovie>();
            movie = mv.get();
            p.movie = std::move(mv);
            return p;
        };
        TPlatform platform{&window, &clock, &dialogs, &display, &sound};
        platform.tray = tray;
        return std::make_unique<TMainWindow>(platform, f, "/nonexistent-zel-root");
    }
};

}  // namespace

// Each case breaks one requirement. The first Idle must throw EFatalStartup with that case's
// message, and reaching the next line counts as a failure.
TEST(MainWindowStartUp, FatalMessagesStopTheStart) {
    struct Case {
        bool packs;
        bool gameDat;
        bool scripts;
        const char* text;
    } cases[] = {
        {false, true, true, "起動に必要なデータがみつからないため起動できません。"},
        {true, false, true, "設定に必要なデータがみつからないため起動できません。"},
        {true, true, false, "EngineSetupERROR"},
    };
    for (const Case& c : cases) {
        App a;
        a.packs = c.packs;
        a.withScripts = c.scripts;
        if (!c.gameDat) a.files.clear();
        auto w = a.Make();
        try {
            w->Idle();
            ADD_FAILURE() << "start-up went on";
        } catch (const EFatalStartup& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

// The caption comes from GameTitle and the display size from ScreenWidth and ScreenHeight. The
// game script's last command starts StartUp.s at @@top.
TEST(MainWindowStartUp, RunsTheStartUpScriptWithTheGameSettings) {
    App a;
    auto w = a.Make();
    ASSERT_TRUE(w->Idle());
    EXPECT_EQ(a.window.Caption(), "Test");
    EXPECT_EQ(a.display.ScreenWidth(), 320);
    EXPECT_EQ(a.display.ScreenHeight(), 240);
    ASSERT_NE(a.game, nullptr);
    EXPECT_EQ(a.game->log.back(), "exec \\go,@@top,StartUp.s");
    EXPECT_EQ(w->System()->Mode(), SystemMode::Game);
    EXPECT_TRUE(a.display.Pack().Settings().highColour);  // ColorMode defaults to 1
}

// The game's icon becomes the window's; a damaged one is passed over.
TEST(MainWindowStartUp, TheGamesIconBecomesTheWindowsIcon) {
    for (const bool damaged : {false, true}) {
        App app;
        // One 1 x 1 32-bit image: a blue pixel at alpha 0x80.
        std::string ico("\0\0\1\0\1\0", 6);
        const std::string bmp = std::string("\x28\0\0\0\1\0\0\0\2\0\0\0\1\0\x20\0", 16) + std::string(24, '\0') +
                                std::string("\xff\0\0\x80", 4) + std::string(4, '\0');
        ico += std::string("\1\1\0\0\1\0\x20\0", 8);
        ico += char(bmp.size()), ico += std::string(3, '\0'), ico += char(22), ico += std::string(3, '\0');
        // The damaged copy keeps only the first 30 bytes of the image, so no icon is set (width 0)
        // and start-up goes on.
        ico += damaged ? bmp.substr(0, 30) : bmp;
        app.files["system\\etc\\icon.ico"] = ico;
        auto w = app.Make();
        w->Idle();
        if (damaged) {
            EXPECT_EQ(app.window.IconWidth(), 0);
            EXPECT_NE(w->System(), nullptr) << "the game starts all the same";
        } else {
            ASSERT_EQ(app.window.IconWidth(), 1);
            EXPECT_EQ(app.window.Icon(), std::vector<uint32_t>{0x800000FFu});
        }
    }
}

TEST(MainWindowStartUp, ColourModeZeroAsksForTheLowColourModes) {
    App a;
    auto w = a.Make();
    // Make resets the settings, so this is set after Make and before the first Idle for start-up
    // to read it.
    ActiveSettings().ColorMode = 0;  // as a user settings file would set it
    ASSERT_TRUE(w->Idle());
    EXPECT_FALSE(a.display.Pack().Settings().highColour);
}

// Each block builds its own window. Without message.txt the close text is empty, and the window
// closes with no dialog at all. An answer of -1 cancels. A close label moves the system into
// SystemScript mode while the loop keeps running.
TEST(MainWindowClose, DialogAndMovieRules) {
    {
        // An empty APPCLOSE_Text closes at once.
        App a;
        auto w = a.Make();
        w->Idle();
        w->RequestClose();
        EXPECT_FALSE(w->Idle());
        EXPECT_TRUE(w->Closed());
        EXPECT_TRUE(a.dialogs.History().empty());
    }
    {
        // Cancel keeps the window open.
        App a;
        a.files["system\\etc\\message.txt"] = "APPCLOSE_Text=Close?\r\n";
        auto w = a.Make();
        w->Idle();
        a.dialogs.QueueAnswer(-1);
        w->RequestClose();
        EXPECT_TRUE(w->Idle());
        EXPECT_FALSE(w->Closed());
    }
    {
        // With a close label the system script runs it ...
        App a;
        a.files["system\\etc\\game.dat"] += "FormCloseEventLabel=*OnClose\r\n";
        auto w = a.Make();
        w->Idle();
        w->RequestClose();
        EXPECT_EQ(w->System()->Mode(), SystemMode::SystemScript);
        EXPECT_TRUE(w->Idle());
        // ... unless a movie plays: then the window closes without asking.
        a.movie->state = 2;
        w->RequestClose();
        EXPECT_FALSE(w->Idle());
        EXPECT_TRUE(w->Closed());
    }
}

// The loop gets at most 200 passes of 10 ms, 2 s of clock, to act on the script's Quit and close
// the window.
TEST(MainWindowLoop, QuitRequestClosesTheWindow) {
    App a;
    auto w = a.Make();
    w->Idle();
    a.game->request = SystemRequest::Quit;
    bool open = true;
    for (int i = 0; i < 200 && open; ++i) {
        a.clock.Advance(10);
        open = w->Idle();
    }
    EXPECT_FALSE(open);
    EXPECT_TRUE(a.window.WasClosed());
}

TEST(MainWindowLoop, ARaisedErrorNeverLeavesTheLoopBusy) {
    // Only the first RunFrame of the game script throws. Later frames fall through to the fake, so
    // the loop can be seen going on after the error.
    struct ThrowingScript : FakeScript {
        int throws = 1;
        void RunFrame(int32_t e, bool p) override {
            if (throws-- > 0) throw EZelError("picture.png: bad data");
            FakeScript::RunFrame(e, p);
        }
    };
    App a;
    ThrowingScript* ts = nullptr;
    TEngineFactory f;
    ActiveSettings() = TSystemData();
    ClearErrors();
    SetErrorFlag(false);
    f.makeStorage = [&] {
        auto s = std::make_unique<MapStorage>();
        s->files = a.files;
        return s;
    };
    f.makeParts = [&](IGameStorage&, const TPlatform&) {
        TZelSystemParts p;
        p.makeScript = [&](TZelSystem&, IEngineScript* parent) -> std::unique_ptr<IEngineScript> {
            if (parent) return std::make_unique<FakeScript>();
            auto s = std::make_unique<ThrowingScript>();
            ts = s.get();
            return s;
        };
        return p;
    };
    // This window is built without App::Make, so the global resets above are done by hand.
    TMainWindow w(TPlatform{&a.window, &a.clock, &a.dialogs, &a.display, &a.sound}, f, "/nonexistent-zel-root");
    w.Idle();
    for (int i = 0; i < 20; ++i) {
        a.clock.Advance(30);
        ASSERT_TRUE(w.Idle());
    }
    // The error is logged once with the [ERROR]: prefix and shown in one dialog, and all 20 passes
    // still returned true.
    ASSERT_EQ(ErrorLines().size(), 1u);
    EXPECT_EQ(ErrorLines()[0], "[ERROR]:picture.png: bad data");
    ASSERT_EQ(a.dialogs.History().size(), 1u);
    (void)ts;
    // The error log and flag are process-wide, so they are cleared for the tests that follow.
    ClearErrors();
    SetErrorFlag(false);
}

// A back buffer that is lost is restored while the window is active; when the
// restore fails the player sees "BackBufferResetERROR" once and the program
// ends (it used to be caught like any frame error: the message twice, and the
// loop running on blind).
TEST(MainWindowLoop, ABackBufferThatCannotBeRestoredEndsTheProgram) {
    // Forwards everything to a headless display, except that Lock returns null while lost. Restore
    // counts its calls and clears lost only when restorable.
    struct LosingDisplay : IDisplayDevice {
        THeadlessDisplay inner;
        bool lost = false, restorable = true;
        int restores = 0;
        void SetScreenSize(int w, int h) override { inner.SetScreenSize(w, h); }
        int ScreenWidth() const override { return inner.ScreenWidth(); }
        int ScreenHeight() const override { return inner.ScreenHeight(); }
        void SetMemoryTypes(int s, int b) override { inner.SetMemoryTypes(s, b); }
        bool Initialize(bool f) override { return inner.Initialize(f); }
        bool IsInitialized() const override { return inner.IsInitialized(); }
        bool IsFullScreen() const override { return inner.IsFullScreen(); }
        bool ToggleFullScreen() override { return inner.ToggleFullScreen(); }
        uint32_t* Lock(int* pitch) override { return lost ? nullptr : inner.Lock(pitch); }
        void Unlock() override { inner.Unlock(); }
        void MarkRows(int t, int b) override { inner.MarkRows(t, b); }
        void Present(bool force) override { inner.Present(force); }
        uint64_t ChangeCount() const override { return inner.ChangeCount(); }
        bool Restore() override {
            ++restores;
            if (restorable) lost = false;
            return restorable;
        }
    };
    App a;
    LosingDisplay display;
    TEngineFactory f;
    ActiveSettings() = TSystemData();
    ClearErrors();
    SetErrorFlag(false);
    f.makeStorage = [&] {
        auto s = std::make_unique<MapStorage>();
        s->files = a.files;
        return s;
    };
    f.makeParts = [&](IGameStorage&, const TPlatform&) {
        TZelSystemParts p;
        p.makeScript = [&](TZelSystem&, IEngineScript*) { return std::make_unique<FakeScript>(); };
        return p;
    };
    TMainWindow w(TPlatform{&a.window, &a.clock, &a.dialogs, &display, &a.sound}, f, "/nonexistent-zel-root");
    ASSERT_TRUE(w.Idle());
    display.lost = true;
    // While restore succeeds, a lost buffer is restored once in three passes and the loop goes on.
    for (int i = 0; i < 3; ++i) {
        a.clock.Advance(30);
        ASSERT_TRUE(w.Idle());
    }
    EXPECT_EQ(display.restores, 1);
    EXPECT_FALSE(display.lost);
    // Once restore fails, Idle must throw EFatal within five passes, after a single message dialog
    // and a logged error line.
    display.lost = true;
    display.restorable = false;
    bool ended = false;
    for (int i = 0; i < 5 && !ended; ++i) {
        a.clock.Advance(30);
        try {
            w.Idle();
        } catch (const EFatal& e) {
            ended = true;
            EXPECT_STREQ(e.what(), "BackBufferResetERROR");
        }
    }
    EXPECT_TRUE(ended);
    ASSERT_EQ(a.dialogs.History().size(), 1u);  // shown once
    EXPECT_EQ(a.dialogs.History()[0].kind, "message");
    EXPECT_NE(a.dialogs.History()[0].text.find("BackBufferResetERROR"), std::string::npos);
    EXPECT_FALSE(ErrorLines().empty());
    ClearErrors();
    SetErrorFlag(false);
}

namespace {

// A notification area that shows what it is given and reports a click.
struct ShownTray final : ITrayIcon {
    bool Add(const std::string& tip) override {
        shown = true;
        this->tip = tip;
        return true;
    }
    void Remove() override { shown = false; }
    // exchange hands over the pending clicks and empties them, so each click is acted on once.
    TClicks TakeClicks() override { return std::exchange(clicks, TClicks{}); }
    bool shown = false;
    std::string tip;
    TClicks clicks;
};

}  // namespace

// The engine gives the tray object TaskTrayMode every frame and polls the
// window: in mode 2 a minimized window goes to the tray while an icon shows,
// and a click on the icon brings it back; without a notification area the
// window stays where the player can reach it.
TEST(MainWindowTray, ModeTwoHidesTheMinimizedWindowOnlyBehindARealIcon) {
    // Runs with and without a notification area. Without one, a.tray stays null, yet the window
    // still has a tray object.
    for (const bool area : {true, false}) {
        SCOPED_TRACE(area ? "notification area" : "none");
        App a;
        ShownTray icon;
        if (area) a.tray = &icon;
        auto w = a.Make();
        w->Idle();
        ASSERT_NE(w->Tray(), nullptr);
        // Set after start-up and picked up on the next Idle. The tip shown is the game title.
        ActiveSettings().TaskTrayMode = 2;
        w->Idle();
        EXPECT_EQ(icon.shown, area);
        EXPECT_EQ(icon.tip, area ? "Test" : "");
        a.window.Minimize();
        w->Idle();
        // The window is hidden only when an icon could be added. Otherwise it stays shown and
        // minimized.
        EXPECT_EQ(a.window.IsShowing(), !area);
        if (area) {
            // In the tray no frame runs.
            const size_t frames = a.game->elapsedSeen.size();
            for (int i = 0; i < 3; ++i) {
                a.clock.Advance(100);
                w->Idle();
            }
            EXPECT_EQ(a.game->elapsedSeen.size(), frames);
            icon.clicks.left = true;
            w->Idle();
            EXPECT_TRUE(a.window.IsShowing());
            EXPECT_FALSE(a.window.IsMinimized());
            a.clock.Advance(100);
            w->Idle();
            EXPECT_GT(a.game->elapsedSeen.size(), frames);  // and frames run again
        }
        // Another copy was started: the window comes to the front, out of the tray too.
        a.window.Minimize();
        w->Idle();
        // RaiseWindow shows the window even when it sits in the tray, and it counts one raise.
        w->RaiseWindow();
        EXPECT_EQ(a.window.TimesRaised(), 1);
        EXPECT_TRUE(a.window.IsShowing());
        // Shutdown takes the icon away. In the pass with no area it was never shown.
        w->Shutdown();
        EXPECT_FALSE(icon.shown);  // the icon goes with the engine
    }
}
