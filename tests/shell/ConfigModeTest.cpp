// The engine's Config mode and apply request over fakes: requests 11, 19
// and 20 open the configuration on their pages, a change in the dialog that
// asks to be applied at once reaches the sound while it is open, and when
// it closes apply-all takes up the settings and the game goes on; request 6
// applies the volumes, the cache budgets and the opacity.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeParts.h"
#include "base/ErrorLog.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/HeadlessDisplay.h"
#include "platform/Window.h"
#include "shell/SystemConfigLib.h"
#include "shell/ZelSystemLib.h"

using namespace zel;
using namespace zel::test;

namespace {

struct FakeConfig : IConfigScreen {
    std::vector<int32_t> opened;
    int32_t openFor = 2;  // frames it stays open
    int32_t left = 0;
    std::function<void()> whileOpen;
    std::function<void(int32_t)> live;
    void Open(int32_t page, std::function<void(int32_t)> l) override {
        opened.push_back(page);
        live = std::move(l);
        left = openFor;
    }
    int32_t Step(int32_t) override {
        if (whileOpen) whileOpen();
        return left-- > 0 ? kScreenOpen : kScreenClosed;
    }
    int32_t cancelled = 0;
    void Cancel() override { ++cancelled; }
};

struct Rig {
    TFixedStepClock clock{10000};
    TScriptedDialogHost dialogs;
    THeadlessWindow window;
    THeadlessDisplay display;
    TZelSystem sys{clock, dialogs, nullptr, "/nonexistent-save-folder"};
    FakeScript* game = nullptr;
    FakeSound* sound = nullptr;
    FakeConfig* config = nullptr;

    Rig() {
        ActiveSettings() = TSystemData();
        ClearErrors();
        SetErrorFlag(false);
        window.Show();
        display.Initialize(false);
        TZelSystemParts parts;
        parts.makeScript = [this](TZelSystem&, IEngineScript* parent) {
            auto s = std::make_unique<FakeScript>();
            if (!parent) game = s.get();
            return s;
        };
        auto sn = std::make_unique<FakeSound>();
        sound = sn.get();
        parts.sound = std::move(sn);
        auto c = std::make_unique<FakeConfig>();
        config = c.get();
        parts.config = std::move(c);
        EXPECT_TRUE(sys.Setup({.window = &window, .display = &display}, std::move(parts)));
        sys.Start();
        sys.SetFixedFrameStep(25);
    }
    void Frame() {
        clock.Advance(25);
        sys.Tick();
    }
};

TEST(ConfigMode, RequestsOpenTheirPagesAndClosingAppliesAllAndResumesTheGame) {
    const struct {
        int32_t request, page;
    } cases[] = {{SystemRequest::Config, -1}, {SystemRequest::ConfigVolume, 1}, {SystemRequest::ConfigVoice, 2}};
    for (const auto& c : cases) {
        Rig r;
        r.game->request = c.request;
        r.Frame();
        r.game->request = 0;
        ASSERT_EQ(r.sys.Mode(), SystemMode::Config);
        r.config->whileOpen = [&r] { ActiveSettings().BGMVolume = 100; };
        r.Frame();
        ASSERT_EQ(r.config->opened, std::vector<int32_t>{c.page});
        EXPECT_EQ(r.sys.Mode(), SystemMode::Config);
        r.Frame();
        r.Frame();  // closed in this frame: apply-all, back to the game
        EXPECT_EQ(r.sys.Mode(), SystemMode::Game);
        EXPECT_EQ(r.sound->levels, (std::array<int32_t, 3>{100, 255, 255}));
        EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
        // Opened again: a new Open.
        r.game->request = c.request;
        r.Frame();
        r.Frame();
        EXPECT_EQ(r.config->opened.size(), 2u);
    }
}

TEST(ConfigMode, ALiveChangeReachesTheSoundWhileTheDialogIsOpen) {
    Rig r;
    r.config->openFor = 5;
    r.game->request = SystemRequest::ConfigVolume;
    r.Frame();
    r.game->request = 0;
    r.Frame();
    ActiveSettings().SEVolume = 40;
    ActiveSettings().MessageAlpha = 77;
    r.config->live(1);
    EXPECT_EQ(r.sound->levels, (std::array<int32_t, 3>{255, 255, 40}));
    r.config->live(2);
    EXPECT_EQ(r.game->opacity, 77);
    EXPECT_EQ(r.sys.Mode(), SystemMode::Config);
}

TEST(ConfigMode, TheApplyRequestTakesUpVolumesBudgetsAndOpacity) {
    Rig r;
    ActiveSettings().BGMVolume = 128;
    ActiveSettings().MulSEVolume = 512;  // 255 x 2: an int level, not a wrapped byte
    ActiveSettings().CacheSize = 60 * 0x100000;
    ActiveSettings().MessageAlpha = 90;
    r.game->request = SystemRequest::ApplyConfig;
    r.Frame();
    EXPECT_EQ(r.sound->levels, (std::array<int32_t, 3>{128, 255, 510}));
    EXPECT_EQ(r.game->budgets, (std::array<uint64_t, 2>{60u * 0x100000, 0x800000}));
    EXPECT_EQ(r.game->opacity, 90);
    EXPECT_EQ(r.sys.Mode(), SystemMode::Game);
    // Nothing changed since: the sound is not set again.
    const size_t before = r.sound->log.size();
    r.Frame();
    EXPECT_EQ(r.sound->log.size(), before);
}

}  // namespace
