/*
 * Wraps one TButtonLib as an entry of a built-in screen. The constructor loads the files, settles
 * the hit and text areas, places the entry and resets it. The screen then drives it through state
 * labels, lock and check flags, hover and clicks, and Advance moves its animation. Draw queues the
 * button, any thumbnail and any overlaid text into the shared cell list. The text is typed into
 * the button's own text layer, whose area is made once, on the first non-empty text.
 */
#include "screens/ScreenButton.h"

#include <algorithm>

#include "anim/AnimationBmpLib.h"
#include "base/IntMath.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888CellDrawLib.h"

namespace zel {

namespace {

// Matches "*messurface" in any case and anywhere in an image name, over every image of the loaded
// model.
bool HasMessageSurface(const TAnimationBmp& anim) {
    for (const TABMPResource& r : anim.Model().images)
        if (AsciiLower(r.name).find("*messurface") != std::string::npos) return true;
    return false;
}

}  // namespace

TScreenButton::TScreenButton(const TScreenButtonKit& kit, const std::string& first, const std::string& second,
                             int32_t x, int32_t y, int32_t z, const TRect& hit, const TRect& textArea)
    : cells_(kit.cells), button_(kit.files, *kit.resources, kit.sound, kit.services), textArea_(textArea) {
    // With an empty first nothing is loaded here; textOnSurface_ is set only when the button
    // reports itself loaded.
    if (!first.empty()) button_.Load(first, second);
    textOnSurface_ = button_.Loaded() && HasMessageSurface(button_.Animation());
    button_.SetHitArea(hit.left, hit.top, hit.right, hit.bottom);
    // A text area with no width or no height is replaced by the picture's bounds; max(0, …) keeps
    // a negative size out of that rectangle.
    if (textArea_.right <= textArea_.left || textArea_.bottom <= textArea_.top)
        textArea_ = {0, 0, std::max(0, button_.Width()), std::max(0, button_.Height())};
    MoveTo(x, y, z);
    Reset();
}

void TScreenButton::MoveTo(int32_t x, int32_t y, int32_t z) {
    button_.MoveTo(x, y, z, 0);
    button_.Update(0, 0);  // takes the place at once
}

// Unlocked, unchecked, shown at full opacity; the state label follows.
void TScreenButton::Reset() {
    button_.SetLocked(false);
    button_.SetChecked(false);
    button_.FadeTo(255, 0);
    button_.Show();
}

void TScreenButton::SetState(const std::string& label) {
    // A hidden entry takes no state label and is not enabled.
    if (!button_.Visible()) return;
    button_.Enable();
    button_.StartLabel(label, true);
    // A locked or checked button keeps showing so.
    if (button_.Locked() || button_.Checked()) button_.UpdateHover();
}

void TScreenButton::SetVisible(bool on) {
    // Nothing is done when the entry is already in the asked state.
    if (on == button_.Visible()) return;
    if (on) button_.Show();
    else button_.Hide();
}

void TScreenButton::SetText(const std::string& text) {
    // Unchanged text returns at once, so setting the same text every frame does not retype it.
    if (text == text_) return;
    text_ = text;
    // The text layer is made with the first text (most entries never get one).
    if (!text_.empty() && !hasArea_)
        hasArea_ = button_.SetArea(textArea_.left, textArea_.top, textArea_.right, textArea_.bottom);
    // An empty text leaves the layer cleared and typed with nothing.
    button_.Clear();
    if (!text_.empty()) {
        button_.AddText(text_);
        button_.Finish();
    }
}

void TScreenButton::Advance(int32_t ms) { button_.Update(~0u, ms); }

void TScreenButton::Draw(TARGB8888&) const {
    // Without a cell list, or while hidden, nothing is queued.
    if (!cells_ || !button_.Visible()) return;
    button_.Draw(*cells_, ~0u, 0, 0);
    const int32_t alpha = button_.Alpha();
    if (picture_ && !picture_->Empty() && alpha > 0)
        cells_->AddImageCell(button_.X(), button_.Y(), 0, 0, picture_->Width(), picture_->Height(), button_.Layer(), 0,
                             picture_, 0, alpha, 0, 0xFFFFFFFFu, 0);
    // A picture without a message surface: the text goes over it.
    if (text_.empty() || textOnSurface_ || !button_.Loaded() || button_.FadeLevel() <= 0) return;
    const std::array<int32_t, 4> used = button_.UsedRect();
    if (used[0] >= used[2] || used[1] >= used[3]) return;
    // The position is the button's, plus the text area's corner, plus the used rectangle's corner,
    // summed in 64 bits before narrowing.
    const int64_t x = int64_t{button_.X()} + textArea_.left + used[0];
    const int64_t y = int64_t{button_.Y()} + textArea_.top + used[1];
    // The text goes ten layers above the button so it lies over the picture. Its alpha is fade
    // times button alpha: a fade level of 512 with alpha 128 gives 512*255/1024 = 127, then
    // 127*128/255 = 63.
    cells_->AddImageCell(SatInt32(x), SatInt32(y), used[0], used[1], used[2], used[3],
                         SatInt32(int64_t{button_.Layer()} + 10), 0, &button_.TextLayer(), 0,
                         button_.FadeLevel() * 255 / 1024 * alpha / 255, 0, 0xFFFFFF, 2);
}

}  // namespace zel
