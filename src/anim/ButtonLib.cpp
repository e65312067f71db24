/*
 * Implements two message objects built on TMessageLib: a button and a selectable list. TButtonLib
 * keeps checked and locked flags and a click countdown, and picks among named motions ("*OnLock",
 * "*OnCheck", "*OnClick", "*OffMouse" and their variants) from those flags and the mouse each time
 * UpdateHover runs. ClickAt starts a click motion and runs onClick, and SetChecked and SetLocked
 * re-run the hover choice at once. TMessageSelect records rows as vertical bands between pen
 * positions, finds the row under the mouse, flips a per-row flag on click and draws coloured and
 * hover bands over the text. Both append their own bytes after the base state when saving, and
 * read them back in the same order.
 */
#include "anim/ButtonLib.h"

#include <algorithm>
#include <array>

#include "anim/AnimationBmpLib.h"
#include "base/ByteFields.h"
#include "base/Errors.h"
#include "base/IntMath.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888CellDrawLib.h"

namespace zel {

namespace {

// A string shorter than the prefix compares unequal, so the result is false rather than a read
// past its end.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

TButtonLib::TButtonLib(IGameFiles* files, TAnimationResources& resources, IAnimationSound* sound,
                       const TMessageServices* services)
    : TMessageLib(files, resources, sound, services) {
    // Reset applies the same defaults again after the base reset, so a reset button stays instant
    // and unpaged.
    ButtonDefaults();
}

// A caption appears at once and never waits for a page click.
void TButtonLib::ButtonDefaults() {
    SetPageBreaks(false);
    SetInstant(true);
    SetDefaultSpeed(-1);
    SetAutoShow(false);
}

// Falls back to the second label only when the animation has no motion named first. Neither call
// restarts a motion that is already playing, and nothing starts when both are missing.
void TButtonLib::StartEither(const std::string& first, const std::string& second) {
    if (Animation().FindMotion(first) >= 0) StartLabel(first, false);
    else StartLabel(second, false);
}

// Labels are compared in ASCII lower case, so the motion names in the animation may use any case.
void TButtonLib::UpdateHover() {
    const bool over = HitTest(MouseX(), MouseY());
    auto current = [this] { return AsciiLower(LabelName()); };
    // Locked takes precedence over checked. Unless the current label already begins with the base
    // name, the base motion is restarted. Then the "OnMouse" variant is chosen while the mouse is
    // over the button, or the "OffMouse" variant when it leaves the "OnMouse" one. Each falls back
    // to the plain base motion.
    if (locked_ || checked_) {
        const std::string base = locked_ ? "*OnLock" : "*OnCheck";
        const std::string lower = AsciiLower(base);
        if (!StartsWith(current(), lower)) StartLabel(base, true);
        if (over) StartEither(base + "OnMouse", base);
        else if (current() == lower + "onmouse") StartEither(base + "OffMouse", base);
        // Returning here keeps the base class from switching to its ordinary *OnMouse and
        // *OffMouse motions while the button is locked or checked.
        return;
    }
    // Once neither flag is set, a label still in the *OnLock or *OnCheck family moves to its "Off"
    // motion or *OffMouse. A finished plain click moves to *OffMouse. The base hover logic then
    // runs.
    const std::string now = current();
    if (StartsWith(now, "*onlock")) StartEither("*OffLock", "*OffMouse");
    else if (StartsWith(now, "*oncheck")) StartEither("*OffCheck", "*OffMouse");
    else if (now == "*onclick") StartLabel("*OffMouse", false);
    TMessageLib::UpdateHover();
}

void TButtonLib::Reset() {
    TMessageLib::Reset();
    ButtonDefaults();
    // Both flags are cleared directly, so neither UpdateHover nor the check callbacks run, unlike
    // SetChecked and SetLocked.
    checked_ = locked_ = 0;
    countdown_ = 0;
}

void TButtonLib::Update(uint32_t mask, int32_t elapsedMs) {
    TMessageLib::Update(mask, elapsedMs);
    // Counts Update calls, not milliseconds, and stops at 0.
    if (countdown_ > 0) --countdown_;
}

bool TButtonLib::ClickAt(uint32_t mask, int32_t x, int32_t y) {
    TImageLib::SetMouse(0, x, y);  // records the position only
    // The position is stored even for a refused click. A disabled, masked-out or locked button, or
    // a miss, returns false and starts nothing.
    if (!Enabled() || (mask & static_cast<uint32_t>(MouseMask())) == 0 || locked_ || !HitTest(x, y)) return false;
    // A checked button plays *OnCheckClick. Restart is true, so each click replays the motion from
    // its start.
    StartLabel(checked_ ? "*OnCheckClick" : "*OnClick", true);
    countdown_ = kClickCountdown;
    if (onClick) onClick();
    return true;
}

void TButtonLib::SetLocked(bool on) {
    // An unchanged value returns early, so the current motion is not disturbed. A change reselects
    // the motion at once.
    if (Locked() == on) return;
    locked_ = on ? 1 : 0;
    UpdateHover();
}

void TButtonLib::SetChecked(bool on) {
    if (Checked() == on) return;
    checked_ = on ? 1 : 0;
    UpdateHover();
    // onCheck or onUncheck runs only on a real change, after the motion has been updated.
    const std::function<void()>& callback = on ? onCheck : onUncheck;
    if (callback) callback();
}

void TButtonLib::SaveState(TMemoryStream& s) const {
    TMessageLib::SaveState(s);
    // Layout: checked byte, locked byte, then the countdown as a 32-bit value at offset 2. Any
    // further bytes stay zero because of the value-initialisation.
    std::array<uint8_t, kButtonStateSize> b{};
    b[0] = checked_;
    b[1] = locked_;
    PutI32(b.data() + 2, countdown_);
    s.Write(b.data(), b.size());
}

bool TButtonLib::LoadState(TMemoryStream& s, std::string* why) {
    // When this part fails later, the base state has already been loaded; only the button fields
    // stay as they were.
    if (!TMessageLib::LoadState(s, why)) return false;
    std::array<uint8_t, kButtonStateSize> b{};
    try {
        s.Require(kButtonStateSize);
        s.Read(b.data(), b.size());
    } catch (const EZelError& e) {
        if (why) *why = std::string("button state: ") + e.what();
        return false;
    }
    // Any nonzero byte counts as set, so the flags are always 0 or 1.
    checked_ = b[0] != 0 ? 1 : 0;
    locked_ = b[1] != 0 ? 1 : 0;
    // A countdown outside 0..4 cannot come from a click.
    countdown_ = std::clamp(GetI32(b.data() + 2), 0, kClickCountdown);
    return true;
}

}  // namespace zel

// ---------------------------------------------------------------------------
// Selectable list

namespace zel {

TMessageSelect::TMessageSelect(IGameFiles* files, TAnimationResources& resources, IAnimationSound* sound,
                               const TMessageServices* services)
    : TMessageLib(files, resources, sound, services) {
    SelectDefaults();
}

// Rows appear at once, never wait for a page click and never fade.
void TMessageSelect::SelectDefaults() {
    SetPageBreaks(false);
    SetInstant(true);
    SetDefaultSpeed(0);
    SetFadeTime(0);
}

// The hover colour is not part of the row data; Reset clears it separately.
void TMessageSelect::ClearRowData() {
    startX_ = {};
    startY_ = {};
    values_ = {};
    colours_ = {};
    texts_ = {};
    toggled_ = {};
    count_ = 0;
}

void TMessageSelect::Reset() {
    TMessageLib::Reset();
    SelectDefaults();
    ClearRowData();
    hover_ = 0;
}

// Row i spans startY_[i] to startY_[i + 1]. Slot 0 is taken from the pen after Clear, less one
// pitch, as 64-bit arithmetic saturated back to 32 bits.
void TMessageSelect::ClearRows() {
    ClearRowData();
    Clear();
    startX_[0] = SatInt32(int64_t{PenX()} - PitchX());
    startY_[0] = SatInt32(int64_t{PenY()} - PitchY());
    Show();
}

void TMessageSelect::AddRow(uint32_t colour) {
    // Index i + 1 is written below, so the slot arrays must hold one more entry than kMaxRows.
    if (count_ >= kMaxRows) return;
    const TARGB8888& layer = TextLayer();
    // A pen outside the text layer adds no row and emits no newline.
    if (PenX() < 0 || PenY() < 0 || PenX() >= layer.Width() || PenY() >= layer.Height()) return;
    Finish();
    AddCode("n");
    Finish();
    // The pen is read after the newline and the second Finish, so the recorded boundary lies past
    // this row's text. For example, PenY 60 with PitchY 20 stores 40 as the bottom of this row and
    // the top of the next.
    const auto i = static_cast<size_t>(count_);
    colours_[i] = colour;
    startX_[i + 1] = SatInt32(int64_t{PenX()} - PitchX());
    startY_[i + 1] = SatInt32(int64_t{PenY()} - PitchY());
    ++count_;
}

void TMessageSelect::SetRowValue(int32_t value) {
    // The value and text setters apply to the row added last. With no rows they do nothing.
    if (count_ > 0) values_[static_cast<size_t>(count_ - 1)] = value;
}

void TMessageSelect::SetRowText(std::string_view text) {
    if (count_ > 0) texts_[static_cast<size_t>(count_ - 1)] = text;
}

const std::string& TMessageSelect::RowText(int32_t i) const {
    // Out-of-range indices get a static empty string, so the returned reference stays valid.
    static const std::string kNone;
    return i >= 0 && i < count_ ? texts_[static_cast<size_t>(i)] : kNone;
}

int32_t TMessageSelect::RowAt(int32_t x, int32_t y) const {
    // All bounds are strict. For example, with X() 100 and a hit area from 10 to 200, only x from
    // 111 to 299 qualifies. A y exactly on a boundary belongs to no row, and the first matching
    // row wins.
    const int64_t left = int64_t{X()} + HitArea()[0], right = int64_t{X()} + HitArea()[2];
    if (!(left < x && x < right)) return -1;
    const int64_t top = int64_t{Y()} + AreaTop();
    for (int32_t i = 0; i < count_; ++i) {
        const auto k = static_cast<size_t>(i);
        if (top + startY_[k] < y && y < top + startY_[k + 1]) return i;
    }
    return -1;
}

int32_t TMessageSelect::ClickRow(uint32_t mask) {
    // Uses the stored mouse position, not a passed one. Returns -1 for a masked-out call, a miss
    // or a point between rows. A second click on the same row clears its toggle again.
    if ((mask & static_cast<uint32_t>(MouseMask())) == 0 || !HitTest(MouseX(), MouseY())) return -1;
    const int32_t row = RowAt(MouseX(), MouseY());
    if (row >= 0) toggled_[static_cast<size_t>(row)] ^= 1;
    return row;
}

void TMessageSelect::Draw(TARGB8888CellDraw& cells, uint32_t mask, int32_t dx, int32_t dy) {
    // Bands are drawn after the base text. Colour bands sit at Layer() + 8 and the hover band at
    // Layer() + 9, so the hover band is above them. The band's bottom edge is startY_[k + 1] - 1,
    // inclusive.
    TMessageLib::Draw(cells, mask, dx, dy);
    if (!Visible() || (mask & static_cast<uint32_t>(DrawMask())) == 0) return;
    const int64_t left = int64_t{dx} + X() + HitArea()[0], right = int64_t{dx} + X() + HitArea()[2];
    const int64_t top = int64_t{dy} + Y() + AreaTop();
    auto band = [&](int32_t i, int32_t layerAbove, uint32_t colour) {
        const auto k = static_cast<size_t>(i);
        cells.AddColourCellARGB(SatInt32(left), SatInt32(top + startY_[k]), SatInt32(right),
                                SatInt32(top + startY_[k + 1] - 1), SatInt32(int64_t{Layer()} + layerAbove), 0, colour,
                                2);
    };
    for (int32_t i = 0; i < count_; ++i)
        if (colours_[static_cast<size_t>(i)] != 0) band(i, 8, colours_[static_cast<size_t>(i)]);
    // A hover colour of 0 turns the hover band off.
    if (hover_ == 0 || !HitTest(MouseX(), MouseY())) return;
    const int32_t row = RowAt(MouseX(), MouseY());
    if (row >= 0) band(row, 9, hover_);
}

void TMessageSelect::SaveState(TMemoryStream& s) const {
    TMessageLib::SaveState(s);
    s.WriteI32(count_);
    s.WriteU32(hover_);
    // Every slot is written, used or not, but texts only for the count_ rows. LoadState reads in
    // exactly this order.
    for (size_t i = 0; i < kSlots; ++i) {
        s.WriteI32(startX_[i]);
        s.WriteI32(startY_[i]);
        s.WriteU32(colours_[i]);
        s.WriteI32(values_[i]);
    }
    s.Write(toggled_.data(), toggled_.size());
    for (int32_t i = 0; i < count_; ++i) WriteLenString(s, texts_[static_cast<size_t>(i)]);
}

bool TMessageSelect::LoadState(TMemoryStream& s, std::string* why) {
    if (!TMessageLib::LoadState(s, why)) return false;
    std::array<int32_t, kSlots> x{}, y{}, values{};
    std::array<uint32_t, kSlots> colours{};
    std::array<std::string, kSlots> texts;
    std::array<uint8_t, kSlots> toggled{};
    int32_t count = 0;
    uint32_t hover = 0;
    try {
        count = s.ReadI32();
        // The count is checked before the text loop reads strings, so a corrupt count cannot drive
        // that loop.
        if (count < 0 || count > kMaxRows) {
            if (why) *why = "list state: " + std::to_string(count) + " rows";
            return false;
        }
        hover = s.ReadU32();
        for (size_t i = 0; i < kSlots; ++i) {
            x[i] = s.ReadI32();
            y[i] = s.ReadI32();
            colours[i] = s.ReadU32();
            values[i] = s.ReadI32();
        }
        s.Read(toggled.data(), toggled.size());
        for (int32_t i = 0; i < count; ++i) texts[static_cast<size_t>(i)] = ReadLenString(s);
    } catch (const EZelError& e) {
        if (why) *why = std::string("list state: ") + e.what();
        return false;
    }
    // Nothing is assigned until every read has succeeded, so a failed read leaves the row data as
    // it was.
    count_ = count;
    hover_ = hover;
    startX_ = x;
    startY_ = y;
    values_ = values;
    colours_ = colours;
    texts_ = std::move(texts);
    for (size_t i = 0; i < kSlots; ++i) toggled_[i] = toggled[i] != 0 ? 1 : 0;
    return true;
}

}  // namespace zel
