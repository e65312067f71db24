// The configuration dialog as the engine shows it: TZelConfig stepped once
// a frame in Config mode, drawn over the frozen game screen into the
// display's back buffer and fed kit events made from the run's input (so
// the pointer, the keyboard and the game pad, whose buttons the input maps
// to keys, all work the same in a window, in full screen and headless).
#pragma once

#include <functional>
#include <memory>

#include "graphics/ARGB8888Lib.h"
#include "screens/ZelConfigLib.h"
#include "shell/ShellInterfaces.h"

namespace zel {

class IClipboard;
class IDialogHost;
class IDisplayDevice;
class IGameFiles;
class TFontTable;
class TInput;
class TZelSystem;
struct TZelSystemParts;

struct TConfigScreenParts {
    IGameFiles* files = nullptr;
    IDisplayDevice* display = nullptr;
    const TInput* input = nullptr;
    IDialogHost* dialogs = nullptr;
    TFontTable* fonts = nullptr;
    // Where the system report's copy button puts the report; none: nowhere.
    IClipboard* clipboard = nullptr;
    // Whether a variable of the game script exists and is 1 (the voice
    // page's reveal rule); set once the game script exists.
    std::function<bool(const std::string&)> revealed;
};

class TConfigScreen final : public IConfigScreen {
public:
    explicit TConfigScreen(TConfigScreenParts parts);
    ~TConfigScreen() override;
    void SetRevealed(std::function<bool(const std::string&)> revealed) { parts_.revealed = std::move(revealed); }

    void Open(int32_t page, std::function<void(int32_t live)> live) override;
    int32_t Step(int32_t elapsedMs) override;
    void Cancel() override;

    TZelConfig* Dialog() { return dialog_.get(); }

private:
    void Show();
    void Events(std::vector<TKitEvent>& out);

    TConfigScreenParts parts_;
    TKitPainter painter_;
    std::unique_ptr<TZelConfig> dialog_;
    std::function<void(int32_t)> live_;
    TARGB8888 backdrop_, frame_;
    int32_t lastX_ = -1, lastY_ = -1;
    bool first_ = true;
};

// The text cell of the settings dialogs: the game's own reading size (22
// pixels on a 720-line screen), smaller on a small screen so that a dialog
// still fits it.
int32_t DialogCell();

// The kit events of a frame of the run's input: the pointer moved (from
// lastX, lastY, which follow it), the left button pressed and let go, the
// right button (cancel), the wheel, and the keys the dialogs answer pressed
// or repeating (Backspace as Esc).
void KitEventsFromInput(const TInput& input, int32_t& lastX, int32_t& lastY, std::vector<TKitEvent>& out);

// Makes the configuration dialog the engine's (parts.config) and gives it
// the game script's variables once the game script exists.
void AttachConfigScreen(TZelSystemParts& parts, TConfigScreenParts screenParts);

}  // namespace zel
