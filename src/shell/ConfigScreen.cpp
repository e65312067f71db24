/*
 * Hosts the configuration dialog TZelConfig as the engine's config screen. Open builds the dialog
 * once, with hooks for settings, messages, font names, the system report and the clipboard, copies
 * the display's current image as a backdrop and lays the dialog out over it. Each Step ticks the
 * dialog and feeds it kit events made by KitEventsFromInput, closing on Done; otherwise Show
 * shades the backdrop, draws the dialog and copies it to the display. AttachConfigScreen installs
 * the screen and gives it the game script's variables.
 */
#include "shell/ConfigScreen.h"

#include <algorithm>
#include <cstring>

#include "base/Sjis.h"
#include "ext/uDllSystemInfo.h"
#include "platform/DesktopServices.h"
#include "platform/Devices.h"
#include "screens/KitDialogHost.h"
#include "scriptdata/ConfigCommands.h"
#include "shell/EngineConfig.h"
#include "shell/SystemConfigLib.h"
#include "shell/SystemReport.h"
#include "shell/ZelSystemLib.h"
#include "shell/uInputDevice.h"

namespace zel {

namespace {

// The keys the dialog answers, as the input reports them pressed or repeating.
constexpr int32_t kKeys[] = {kitkey::Tab,   kitkey::Enter, kitkey::Esc,    kitkey::Space,    kitkey::Left, kitkey::Up,
                             kitkey::Right, kitkey::Down,  kitkey::PageUp, kitkey::PageDown, kitkey::Back};

}  // namespace

// Example: 1280x720 gives min(720/32, 1280/40) = min(22, 32) = 22; 640x480 gives min(15, 16) = 15;
// a tiny screen is raised to 8 and a very large one capped at 32.
int32_t DialogCell() {
    const TSystemData& s = ActiveSettings();
    return std::clamp(std::min(s.ScreenHeight / 32, s.ScreenWidth / 40), 8, 32);
}

// painter_ is declared after parts_, so parts_.fonts here is already the moved-in value;
// reordering the members would break this.
TConfigScreen::TConfigScreen(TConfigScreenParts parts)
    : parts_(std::move(parts)), painter_(parts_.fonts, DialogCell()) {}

TConfigScreen::~TConfigScreen() = default;

void TConfigScreen::Open(int32_t page, std::function<void(int32_t live)> live) {
    live_ = std::move(live);
    painter_ = TKitPainter(parts_.fonts, DialogCell());
    if (!dialog_) {
        // One dialog for the run: it remembers the page shown last.
        TZelConfigParts p;
        p.settings = &EngineConfigHost();
        p.files = parts_.files;
        p.dialogs = parts_.dialogs;
        p.message = [](std::string_view key) { return Messages().Text(key); };
        // The callback reads live_ when it fires, so the one dialog always reports to the callback
        // given by the latest Open.
        p.live = [this](TConfigLive what) {
            if (live_) live_(static_cast<int32_t>(what));
        };
        // With no reveal rule set yet, every variable counts as revealed.
        p.revealed = [this](const std::string& variable) { return parts_.revealed ? parts_.revealed(variable) : true; };
        p.fontChoices = [](int slot) {
            // An out-of-range slot reads slot 0 or slot 7 instead of indexing past the font names.
            return ActiveSettings().FontNames[static_cast<size_t>(std::clamp(slot, 0, 7))];
        };
        p.report = [] { return BuildSystemReport(SystemInformation(), ActiveSettings()); };
        // The report is Shift-JIS text and is converted to UTF-8 for the clipboard; with no
        // clipboard the copy does nothing.
        p.copy = [clipboard = parts_.clipboard](const std::string& sjis) {
            if (clipboard) clipboard->SetText(SjisToUtf8(sjis));
        };
        dialog_ = std::make_unique<TZelConfig>(std::move(p), painter_);
    }
    // The frozen game screen the dialog is drawn over.
    backdrop_.NewImage(std::max(ActiveSettings().ScreenWidth, 1), std::max(ActiveSettings().ScreenHeight, 1),
                       0xFF000000u);
    if (IDisplayDevice* d = parts_.display) {
        int pitch = 0;
        // When the display cannot be locked the backdrop stays opaque black; the width is limited
        // by the pitch in pixels so no row is read past its end.
        if (const uint32_t* px = d->Lock(&pitch)) {
            const int32_t w = std::min({backdrop_.Width(), d->ScreenWidth(), pitch / 4});
            const int32_t h = std::min(backdrop_.Height(), d->ScreenHeight());
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(backdrop_.Row(y), px + static_cast<ptrdiff_t>(pitch / 4) * y, static_cast<size_t>(w) * 4);
            d->Unlock();
        }
    }
    dialog_->Open(page);
    dialog_->Layout(backdrop_.Width(), backdrop_.Height());
    // Resetting the last pointer position makes the first events after opening report a move.
    lastX_ = lastY_ = -1;
    first_ = true;
}

void TConfigScreen::Events(std::vector<TKitEvent>& out) {
    if (parts_.input) KitEventsFromInput(*parts_.input, lastX_, lastY_, out);
}

void KitEventsFromInput(const TInput& in, int32_t& lastX, int32_t& lastY, std::vector<TKitEvent>& out) {
    const int32_t x = in.PointerX(), y = in.PointerY();
    auto at = [&](TKitEvent::Kind k, int32_t key) {
        TKitEvent e(k);
        e.x = x;
        e.y = y;
        e.key = key;
        return e;
    };
    if (x != lastX || y != lastY) {
        out.push_back(at(TKitEvent::Move, 0));
        lastX = x;
        lastY = y;
    }
    if (in.Test(1)) out.push_back(at(TKitEvent::Down, 0));
    if (in.Test(0x10001)) out.push_back(at(TKitEvent::Up, 0));
    if (in.Test(0x10002)) out.push_back(at(TKitEvent::Down, 1));
    // Only the wheel's direction is kept: a delta of -3 becomes -1.
    if (const int32_t w = in.WheelDelta(); w != 0) out.push_back(at(TKitEvent::Wheel, w > 0 ? 1 : -1));
    for (int32_t k : kKeys)
        if (in.Test(static_cast<uint32_t>(k) | (InputQuestion::PressedOrRepeating << 16))) {
            TKitEvent e(TKitEvent::Key);
            // Backspace cancels, as in the engine's other screens.
            e.key = k == kitkey::Back ? kitkey::Esc : k;
            e.shift = (in.Modifiers() & TInput::kShift) != 0;
            out.push_back(e);
        }
}

void TConfigScreen::Cancel() {
    if (dialog_) dialog_->Cancel();
}

int32_t TConfigScreen::Step(int32_t elapsedMs) {
    if (!dialog_) return kScreenClosed;
    dialog_->Tick(elapsedMs);
    std::vector<TKitEvent> events;
    if (!first_) Events(events);  // the click that opened the dialog is not its input
    first_ = false;
    for (const TKitEvent& e : events)
        if (dialog_->Handle(e) == TZelConfig::Step::Done) {
            dialog_->Close();
            return kScreenClosed;
        }
    Show();
    return kScreenOpen;
}

void TConfigScreen::Show() {
    IDisplayDevice* d = parts_.display;
    // Without an initialized display nothing is drawn, though the dialog is still stepped.
    if (!d || !d->IsInitialized()) return;
    // The frame is copied fresh from the backdrop each time so the shade does not build up frame
    // after frame.
    frame_.AssignImage(backdrop_);
    frame_.FillRectEx(0, 0, frame_.Width(), frame_.Height(), kitcolour::Shade, 2, 0, 1024);
    dialog_->Draw(frame_);
    int pitch = 0;
    uint32_t* px = d->Lock(&pitch);
    if (!px) return;
    const int32_t w = std::min({frame_.Width(), d->ScreenWidth(), pitch / 4});
    const int32_t h = std::min(frame_.Height(), d->ScreenHeight());
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(px + static_cast<ptrdiff_t>(pitch / 4) * y, frame_.Row(y), static_cast<size_t>(std::max(w, 0)) * 4);
    // The written rows are marked before unlocking, then the buffer is presented.
    d->MarkRows(0, h);
    d->Unlock();
    d->Present(false);
}

void AttachConfigScreen(TZelSystemParts& parts, TConfigScreenParts screenParts) {
    auto screen = std::make_unique<TConfigScreen>(std::move(screenParts));
    TConfigScreen* config = screen.get();
    parts.config = std::move(screen);
    // The voice page reveals a character by a variable of the game script.
    auto make = std::move(parts.makeScript);
    // A missing factory makes no script, and then no reveal rule is set.
    parts.makeScript = [make, config](TZelSystem& sys, IEngineScript* parent) -> std::unique_ptr<IEngineScript> {
        std::unique_ptr<IEngineScript> script = make ? make(sys, parent) : nullptr;
        // Only the top-level script gives the reveal rule; the rule keeps a raw pointer to it, so
        // it relies on that script still existing when the dialog asks.
        if (script && !parent) {
            IEngineScript* game = script.get();
            config->SetRevealed([game](const std::string& variable) { return game->VariableIsOne(variable); });
        }
        return script;
    };
}

}  // namespace zel
