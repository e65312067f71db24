/*
 * Runs the start-up configuration menu in its own loop before the game, drawing into a private
 * frame that is copied straight to the display. With no real window, display, input or clock it
 * returns true at once without showing a menu. Otherwise each turn checks quit signals and window
 * close, turns input into kit events for the menu, advances it by the elapsed time and redraws,
 * about every 15 ms. The result is the menu's Accepted answer once an event reports Done, and
 * false on a quit signal or a closed window.
 */
#include "shell/StartupDialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ext/uDllSystemInfo.h"
#include "graphics/ARGB8888Lib.h"
#include "platform/Clock.h"
#include "platform/Devices.h"
#include "platform/QuitSignals.h"
#include "platform/Window.h"
#include "screens/PadMenuLib.h"
#include "screens/StartupMenuLib.h"
#include "shell/ConfigScreen.h"
#include "shell/EngineConfig.h"
#include "shell/EngineFonts.h"
#include "shell/SystemConfigLib.h"
#include "shell/SystemReport.h"
#include "shell/ZelSystemLib.h"
#include "shell/uInputDevice.h"

namespace zel {

namespace {

void ShowFrame(IDisplayDevice& d, const TARGB8888& frame) {
    int pitch = 0;
    uint32_t* px = d.Lock(&pitch);
    if (!px) return;
    // The pitch is in bytes, four per pixel, so a row copies the least of frame width, screen
    // width and pitch/4: an 800-wide frame on a 640-wide screen copies 640 pixels.
    const int32_t w = std::min({frame.Width(), d.ScreenWidth(), pitch / 4});
    const int32_t h = std::min(frame.Height(), d.ScreenHeight());
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(px + static_cast<ptrdiff_t>(pitch / 4) * y, frame.Row(y), static_cast<size_t>(std::max(w, 0)) * 4);
    d.MarkRows(0, h);
    d.Unlock();
    d.Present(false);
}

}  // namespace

bool RunStartupMenu(const TPlatform& platform, IGameFiles& files) {
    IDisplayDevice* display = platform.display;
    // A headless window counts as having no window, so automated runs skip the menu.
    if (dynamic_cast<THeadlessWindow*>(platform.window) || !platform.window || !display || !display->IsInitialized() ||
        !platform.input || !platform.clock)
        return true;
    const TSystemData& cfg = ActiveSettings();
    TEngineFonts fonts;  // the default outline face; the game's fonts are not read yet
    const TKitPainter painter(&fonts.slots, DialogCell());
    TZelConfigParts parts;
    parts.settings = &EngineConfigHost();
    parts.files = &files;
    parts.dialogs = platform.dialogs;
    parts.message = [](std::string_view key) { return Messages().Text(key); };
    parts.report = [] { return BuildSystemReport(SystemInformation(), ActiveSettings()); };
    parts.offers = {cfg.ConfigSoundTab, cfg.ConfigGamePadTab, cfg.ConfigSpecTab,      cfg.ConfigOptionTab,
                    cfg.ConfigMovie,    cfg.ConfigCRC,        cfg.ConfigSurfaceMemory};
    if (platform.padSettings && !platform.padSettingsFile.empty())
        parts.padMenu = [&platform](const TKitPainter& p) {
            return std::make_unique<TPadMenu>(
                TPadMenuParts{platform.padSettingsFile, platform.dialogs, platform.padSettings}, p);
        };
    TStartupMenu menu(std::move(parts), painter);
    TARGB8888 frame;
    // At least 1x1, so a display that reports zero size still gives the menu a frame to lay out.
    frame.NewImage(std::max(display->ScreenWidth(), 1), std::max(display->ScreenHeight(), 1), 0xFF000000u);
    menu.Layout(frame.Width(), frame.Height());
    menu.Open(-1);
    platform.window->Show();
    TInput input(*platform.input, *platform.clock);
    int32_t lastX = TInput::kUnknown, lastY = TInput::kUnknown;
    std::vector<TWindowEvent> windowEvents;
    std::vector<TKitEvent> events;
    uint64_t last = platform.clock->NowMs();
    for (;;) {
        // A quit signal (a logout, Ctrl+C) ends the start as "終了" does.
        if (PendingQuitSignal() != 0) {
            menu.Close();
            return false;
        }
        windowEvents.clear();
        platform.window->PollEvents(windowEvents);
        for (const TWindowEvent& e : windowEvents)
            if (e.kind == TWindowEvent::Close) {
                menu.Close();
                return false;
            }
        input.Update();
        events.clear();
        KitEventsFromInput(input, lastX, lastY, events);
        for (const TKitEvent& e : events)
            if (menu.Handle(e) == TZelConfig::Step::Done) {
                menu.Close();
                // Done is reported after the menu has acted on the event, so Accepted holds the
                // player's choice.
                return menu.Accepted();
            }
        const uint64_t now = platform.clock->NowMs();
        // The step is capped at 1000 ms: a 2500 ms stall advances the menu by only 1000.
        menu.Tick(static_cast<int32_t>(std::min<uint64_t>(now - last, 1000)));
        last = now;
        // Cleared to opaque black each turn so nothing from the last frame shows where the menu
        // does not draw.
        frame.FillRect(0, 0, frame.Width(), frame.Height(), 0xFF000000u);
        menu.Draw(frame);
        ShowFrame(*display, frame);
        // The fixed sleep keeps the loop to roughly 60 turns a second.
        platform.clock->SleepMs(15);
    }
}

}  // namespace zel
