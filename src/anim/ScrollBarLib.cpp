/*
 * Builds a slider from two image objects, a track and a knob drawn above it, and keeps them in
 * step: every change of position, value or maximum ends in PlaceKnob, which puts the knob at value
 * over maximum along the travel range. Recompute derives that range from the two pictures' sizes
 * and runs after the pictures may have changed (Load, ApplyDeferred, LoadState). Mouse input
 * reaches ClickAt through SetMouse, which turns a press on the track back into a value. The saved
 * state is a fixed block followed by the knob's and then the track's own states.
 */
#include "anim/ScrollBarLib.h"

#include <algorithm>
#include <vector>

#include "base/ByteFields.h"
#include "base/Errors.h"
#include "base/IntMath.h"

namespace zel {

namespace {

// Byte offsets in the state block; kFileField is the width of each file-name field, holding at
// most 127 bytes of name.
constexpr size_t kX = 0, kY = 4, kLayer = 8, kOrientation = 12, kKnobFile = 16, kTrackFile = 144, kValue = 272,
                 kMaximum = 276, kMouseMask = 280, kDrawMask = 284, kDrag = 288, kFileField = 128;

}  // namespace

TImageScrollBar::TImageScrollBar(IGameFiles* files, TAnimationResources& resources, IAnimationSound* sound)
    : knob_(files, resources, sound), track_(files, resources, sound) {}

void TImageScrollBar::Reset() {
    knob_.Reset();
    track_.Reset();
    knobW_ = knobH_ = trackW_ = trackH_ = 0;
    start_ = 0;
    // end_ of 1 keeps end_ - start_ nonzero, which ClickAt divides by.
    end_ = 1;
    x_ = y_ = layer_ = 0;
    vertical_ = 0;
    knobFile_.clear();
    trackFile_.clear();
    value_ = 0;
    maximum_ = kDefaultMaximum;
    // Also hands both masks to the two images.
    SetMasks(255, 255);
    dragCountdown_ = 0;
}

bool TImageScrollBar::Load(const std::string& knob, const std::string& track, bool vertical) {
    Reset();
    vertical_ = vertical ? 1 : 0;
    // The knob's result is kept apart so the track is loaded even when the knob fails; the result
    // is true only when both load.
    const bool knobOk = knob_.Load(knob);
    const bool ok = track_.Load(track) && knobOk;
    // Names are kept to at most 127 bytes, the width of their saved fields.
    knobFile_ = knob.substr(0, kFileField - 1);
    trackFile_ = track.substr(0, kFileField - 1);
    Recompute();
    return ok;
}

void TImageScrollBar::Recompute() {
    knobW_ = knob_.Width();
    knobH_ = knob_.Height();
    trackW_ = track_.Width();
    trackH_ = track_.Height();
    // A horizontal knob 20 wide on a track 200 wide gives travel 10..190; a track no longer than
    // the knob gives end_ = start_ + 1.
    start_ = (vertical_ ? knobH_ : knobW_) / 2;
    end_ = (vertical_ ? trackH_ : trackW_) - start_;
    if (end_ <= start_) end_ = start_ + 1;
    PlaceKnob();
}

void TImageScrollBar::PlaceKnob() {
    // Worked in 64 bits: value 50 of 100 on travel 10..190 gives 10 + 180 * 50 / 100 = 100.
    // maximum_ is never 0, since SetMaximum ignores values of 0 or less and LoadState replaces
    // them.
    const int64_t along = int64_t{start_} + int64_t{end_ - start_} * value_ / maximum_;
    int64_t kx = 0, ky = 0;
    if (vertical_) {
        // The knob is centred across the track and its centre sits at along on the travel axis.
        kx = int64_t{x_} + (int64_t{trackW_} - knobW_) / 2;
        ky = int64_t{y_} + along - knobH_ / 2;
    } else {
        kx = int64_t{x_} + along - knobW_ / 2;
        ky = int64_t{y_} + (int64_t{trackH_} - knobH_) / 2;
    }
    // The knob goes 10 layers above the bar's layer, with coordinates saturated to 32 bits.
    knob_.MoveTo(SatInt32(kx), SatInt32(ky), SatInt32(int64_t{layer_} + 10), 0);
}

void TImageScrollBar::SetPosition(int32_t x, int32_t y, int32_t layer) {
    x_ = x;
    y_ = y;
    layer_ = layer;
    track_.MoveTo(x, y, layer, 0);
    PlaceKnob();
}

void TImageScrollBar::SetValue(int32_t value) {
    const int32_t v = std::clamp(value, 0, maximum_);
    // An unchanged value neither moves the knob nor calls onChange; otherwise the knob moves
    // before the callback hears the new value.
    if (v == value_) return;
    value_ = v;
    PlaceKnob();
    if (onChange) onChange(value_);
}

// Neither moves the knob nor calls onChange; the knob catches up at the next PlaceKnob, for
// example in Update.
void TImageScrollBar::SetValueQuiet(int32_t value) { value_ = std::clamp(value, 0, maximum_); }

void TImageScrollBar::SetMaximum(int32_t maximum) {
    if (maximum <= 0) return;
    maximum_ = maximum;
    // The value is lowered to fit the new maximum without calling onChange.
    value_ = std::min(value_, maximum_);
    PlaceKnob();
}

void TImageScrollBar::ClickAt(uint32_t mask, int32_t x, int32_t y) {
    if ((mask & static_cast<uint32_t>(mouseMask_)) == 0 || !track_.HitTest(x, y)) return;
    // Measured from the start of travel, relative to the bar's origin: on a horizontal bar at x 0
    // with travel 10..190 and maximum 100, a press at x 55 gives 45 * 100 / 180 = 25. Exact halves
    // round to even and presses beyond the ends are clamped.
    const int64_t along = vertical_ ? int64_t{y} - y_ - start_ : int64_t{x} - x_ - start_;
    const double exact = static_cast<double>(along) * maximum_ / (end_ - start_);
    const int32_t v = std::clamp(RoundHalfEven(exact), 0, maximum_);
    if (v == value_) return;
    SetValue(v);
    // The countdown restarts only when the press changed the value.
    dragCountdown_ = kDragCountdown;
}

void TImageScrollBar::SetMouse(uint32_t mask, uint32_t modifiers, int32_t x, int32_t y) {
    knob_.SetMouse(mask, x, y);
    track_.SetMouse(mask, x, y);
    // Both images see every mouse event; a click is taken only with the left-button flag set and a
    // mask bit shared with mouseMask_.
    if ((mask & static_cast<uint32_t>(mouseMask_)) != 0 && (modifiers & kLeftButton) != 0) ClickAt(mask, x, y);
}

void TImageScrollBar::Update(uint32_t mask, int32_t elapsedMs) {
    // Placing the knob every frame shows values set by SetValueQuiet.
    PlaceKnob();
    track_.Update(mask, elapsedMs);
    knob_.Update(mask, elapsedMs);
    // The countdown drops by one per Update until 0; ConsumeChange clears it at once.
    if (dragCountdown_ > 0) --dragCountdown_;
}

void TImageScrollBar::Draw(TARGB8888CellDraw& cells, uint32_t mask, int32_t dx, int32_t dy) {
    track_.Draw(cells, mask, dx, dy);
    knob_.Draw(cells, mask, dx, dy);
}

void TImageScrollBar::Enable() {
    track_.Enable();
    knob_.Enable();
}

void TImageScrollBar::Disable() {
    track_.Disable();
    knob_.Disable();
}

void TImageScrollBar::SetMasks(int32_t mouseMask, int32_t drawMask) {
    mouseMask_ = mouseMask;
    drawMask_ = drawMask;
    track_.SetMasks(mouseMask, drawMask);
    knob_.SetMasks(mouseMask, drawMask);
}

void TImageScrollBar::SetStreamChannel(int32_t channel) {
    track_.SetStreamChannel(channel);
    knob_.SetStreamChannel(channel);
}

void TImageScrollBar::SetEffectChannel(int32_t channel) {
    track_.SetEffectChannel(channel);
    knob_.SetEffectChannel(channel);
}

void TImageScrollBar::RecordDeferred() {
    track_.RecordDeferred();
    knob_.RecordDeferred();
}

void TImageScrollBar::ApplyDeferred() {
    track_.ApplyDeferred();
    knob_.ApplyDeferred();
    // The deferred changes may swap pictures, so the travel range is worked out again.
    Recompute();
}

void TImageScrollBar::SaveState(TMemoryStream& s) const {
    // Zero-filled, so reserved bytes are zero.
    std::vector<uint8_t> block(kStateSize, 0);
    uint8_t* b = block.data();
    PutI32(b + kX, x_);
    PutI32(b + kY, y_);
    PutI32(b + kLayer, layer_);
    PutI32(b + kOrientation, vertical_);
    PutShortText(b + kKnobFile, kFileField - 1, knobFile_);
    PutShortText(b + kTrackFile, kFileField - 1, trackFile_);
    PutI32(b + kValue, value_);
    PutI32(b + kMaximum, maximum_);
    PutI32(b + kMouseMask, mouseMask_);
    PutI32(b + kDrawMask, drawMask_);
    PutI32(b + kDrag, dragCountdown_);
    s.Write(b, block.size());
    // Knob before track, the order LoadState reads them in.
    knob_.SaveState(s);
    track_.SaveState(s);
}

bool TImageScrollBar::LoadState(TMemoryStream& s, std::string* why) {
    std::vector<uint8_t> block(kStateSize);
    try {
        s.Require(kStateSize);
        s.Read(block.data(), block.size());
    } catch (const EZelError& e) {
        if (why) *why = std::string("scroll bar state: ") + e.what();
        return false;
    }
    // No field of the bar changes unless the block and both image states were all read.
    if (!knob_.LoadState(s, why) || !track_.LoadState(s, why)) return false;
    const uint8_t* b = block.data();
    x_ = GetI32(b + kX);
    y_ = GetI32(b + kY);
    layer_ = GetI32(b + kLayer);
    // Any nonzero orientation becomes 1.
    vertical_ = GetI32(b + kOrientation) != 0 ? 1 : 0;
    knobFile_ = GetShortText(b + kKnobFile, kFileField - 1);
    trackFile_ = GetShortText(b + kTrackFile, kFileField - 1);
    // The knob position divides by the maximum: a damaged one falls back to
    // the default.
    maximum_ = GetI32(b + kMaximum);
    if (maximum_ <= 0) maximum_ = kDefaultMaximum;
    value_ = std::clamp(GetI32(b + kValue), 0, maximum_);
    // The masks are set directly, without SetMasks, so they are not handed to the two images here.
    mouseMask_ = GetI32(b + kMouseMask);
    drawMask_ = GetI32(b + kDrawMask);
    // The countdown is kept within 0..kDragCountdown.
    dragCountdown_ = std::clamp(GetI32(b + kDrag), 0, kDragCountdown);
    // Runs after both image states are restored, so the travel range comes from the restored
    // pictures and the knob is placed from it.
    Recompute();
    return true;
}

}  // namespace zel
