#include "shell/WindowDialogSurface.h"

#include <algorithm>
#include <cstring>

#include "graphics/ARGB8888Lib.h"
#include "platform/Devices.h"
#include "platform/Window.h"

namespace zel {

TWindowDialogSurface::TWindowDialogSurface(TSdlWindow& window, IDisplayDevice& display)
    : window_(window), display_(display), input_(window) {}

TWindowDialogSurface::~TWindowDialogSurface() = default;

bool TWindowDialogSurface::Ready() const {
    if (!fonts_ || !display_.IsInitialized() || !window_.IsShowing()) return false;
    if (open_) return true;  // a refusal inside a dialog: the screen is ours already
    // A back buffer that cannot be locked cannot show a dialog either (a
    // lost display: its fatal message goes to a message box).
    int pitch = 0;
    if (!display_.Lock(&pitch)) return false;
    display_.Unlock();
    return true;
}

void TWindowDialogSurface::Begin() {
    open_ = true;
    input_.Begin();
}

void TWindowDialogSurface::Capture(TARGB8888& into) {
    if (!open_) Begin();
    forceShow_ = true;
    const int32_t w = display_.ScreenWidth(), h = display_.ScreenHeight();
    int pitch = 0;
    const uint32_t* pixels = display_.Lock(&pitch);
    if (!pixels || w <= 0 || h <= 0) {
        if (pixels) display_.Unlock();
        into.NewImage(std::max(w, 1), std::max(h, 1), 0xFF000000u);
        return;
    }
    into.NewImage(w, h, 0xFF000000u);
    const int32_t cols = std::min(w, pitch / 4);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(into.Row(y), pixels + static_cast<ptrdiff_t>(pitch / 4) * y, static_cast<size_t>(cols) * 4);
    display_.Unlock();
}

void TWindowDialogSurface::Show(const TARGB8888& frame) {
    int pitch = 0;
    uint32_t* pixels = display_.Lock(&pitch);
    if (!pixels) return;
    const int32_t w = std::min({frame.Width(), display_.ScreenWidth(), pitch / 4});
    const int32_t h = std::min(frame.Height(), display_.ScreenHeight());
    const size_t bytes = static_cast<size_t>(std::max(w, 0)) * 4;
    // Only rows that differ go to the output, except after a capture, when
    // the whole picture is handed over once (the output may not hold what
    // the back buffer holds).
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = pixels + static_cast<ptrdiff_t>(pitch / 4) * y;
        if (!forceShow_ && std::memcmp(row, frame.Row(y), bytes) == 0) continue;
        std::memcpy(row, frame.Row(y), bytes);
        display_.MarkRows(y, y + 1);
    }
    forceShow_ = false;
    display_.Unlock();
    display_.Present(false);
}

bool TWindowDialogSurface::Wait(std::vector<TKitEvent>& out) { return input_.Wait(waitMs, out, passOn); }

void TWindowDialogSurface::SetTextInput(bool on, const TRect& field) { input_.SetTextInput(on, field); }

void TWindowDialogSurface::Finished() {
    if (!open_) return;
    open_ = false;
    input_.End();
    if (finished) finished();
}

}  // namespace zel
