/*
 * Draws and edits the small widgets of the settings dialogs through one TKitPainter. The painter
 * measures Shift-JIS text on a fixed cell, full for a two-byte character and half for a one-byte
 * one, and draws it with its fonts. Each widget's Draw builds on the painter's Box, a border
 * colour filled over the whole rectangle with the fill inset inside it. A focused widget gets the
 * focus colour and, in most cases, a 2-pixel border. The text field keeps UTF-8 with a byte cursor
 * that always rests on a character's lead byte; the text view scrolls whole lines; slider, choice
 * and tabs turn pixels into positions.
 */
#include "screens/WidgetKit.h"

#include <algorithm>

#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/ARGB8888Lib.h"

namespace zel {

namespace {

// A continuation byte has the form 10xxxxxx; every other byte starts a character.
bool Utf8Continuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// Steps back over continuation bytes to the previous lead byte: in "aé" (61 C3 A9) position 3 goes
// to 2, a continuation, then to 1, which is returned.
size_t PrevUtf8(const std::string& s, size_t pos) {
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && Utf8Continuation(s[pos])) --pos;
    return pos;
}

// Steps past the current lead byte and its continuations: in "aé" position 1 goes to 3, the end;
// at or past the end the size is returned.
size_t NextUtf8(const std::string& s, size_t pos) {
    if (pos >= s.size()) return s.size();
    ++pos;
    while (pos < s.size() && Utf8Continuation(s[pos])) ++pos;
    return pos;
}

}  // namespace

int32_t TKitPainter::TextWidth(std::string_view sjis) const {
    int32_t w = 0;
    // With a cell of 16, "AB" followed by one two-byte character measures 8 + 8 + 16 = 32.
    for (size_t i = 0; i < sjis.size(); i = NextCharPos(sjis, i)) w += CharLen(sjis, i) == 2 ? cell_ : cell_ / 2;
    return w;
}

void TKitPainter::Text(TARGB8888& image, int32_t x, int32_t y, std::string_view sjis, uint32_t colour) const {
    // Without fonts, or for empty text, nothing is drawn.
    if (fonts_ && !sjis.empty()) fonts_->DrawText(image, x, y, sjis, cell_, cell_, colour, 0, false);
}

void TKitPainter::Box(TARGB8888& image, const TRect& r, uint32_t fill, uint32_t border, int32_t bw) const {
    // The border colour covers the whole rectangle first, and the inset fill then leaves a frame
    // bw pixels wide; with bw 0 the fill covers it all.
    image.FillRect(r.left, r.top, r.right, r.bottom, border);
    image.FillRect(r.left + bw, r.top + bw, r.right - bw, r.bottom - bw, fill);
}

std::vector<std::string> SplitKitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(text, true)) lines.emplace_back(line);
    // Empty text still yields one empty line, so callers always have a line to lay out.
    if (lines.empty()) lines.emplace_back();
    return lines;
}

void TKitPanel::Draw(TARGB8888& image, const TKitPainter& p) const {
    p.Box(image, rect, kitcolour::Face, kitcolour::Border);
    // The title bar sits inside the 1-pixel border and is TitleHeight tall.
    const TRect bar{rect.left + 1, rect.top + 1, rect.right - 1, rect.top + TitleHeight(p)};
    image.FillRect(bar.left, bar.top, bar.right, bar.bottom, kitcolour::Title);
    p.Text(image, bar.left + 6, bar.top + 4, title, kitcolour::TitleText);
}

void TKitLabel::Draw(TARGB8888& image, const TKitPainter& p) const {
    int32_t row = y;
    for (const std::string& line : SplitKitLines(text)) {
        p.Text(image, x, row, line, colour);
        // Lines are spaced a cell plus 4 pixels apart.
        row += p.Cell() + 4;
    }
}

void TKitButton::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    // Pressed wins over hover, and hover over the plain face.
    const uint32_t fill = pressed ? kitcolour::ButtonDown : hover ? kitcolour::ButtonHover : kitcolour::Button;
    p.Box(image, rect, fill, focused ? kitcolour::Focus : kitcolour::Border, focused ? 2 : 1);
    // The caption is centred: a 100-pixel button with a 40-pixel caption starts it 30 pixels in;
    // pressing moves it down one pixel.
    const int32_t tx = rect.left + (rect.Width() - p.TextWidth(caption)) / 2;
    const int32_t ty = rect.top + (rect.Height() - p.Cell()) / 2 + (pressed ? 1 : 0);
    p.Text(image, tx, ty, caption, kitcolour::Text);
}

void TKitTextField::SetText(std::string utf8) {
    text_ = std::move(utf8);
    // Placing the cursor at the end and dropping any composition keeps the cursor inside the new
    // text.
    cursor_ = text_.size();
    composing_.clear();
}

void TKitTextField::Insert(std::string_view utf8) {
    // A single control byte rejects the whole insertion, not just that byte.
    for (char c : utf8)
        if (static_cast<uint8_t>(c) < 32) return;  // a line break or control code is not typed into one line
    text_.insert(cursor_, utf8);
    // The cursor advances in bytes, so it stays on a character boundary after the insert.
    cursor_ += utf8.size();
}

bool TKitTextField::Key(int32_t vk) {
    // While composing, false hands the key back unused.
    if (!composing_.empty()) return false;  // the IME's own keys
    switch (vk) {
        case kitkey::Back:
            if (cursor_ > 0) {
                const size_t from = PrevUtf8(text_, cursor_);
                // Back removes the whole UTF-8 character before the cursor, not a single byte.
                text_.erase(from, cursor_ - from);
                cursor_ = from;
            }
            // Handled keys return true even when there is nothing to change, such as Back at
            // position 0.
            return true;
        case kitkey::Delete:
            if (cursor_ < text_.size()) text_.erase(cursor_, NextUtf8(text_, cursor_) - cursor_);
            return true;
        case kitkey::Left: cursor_ = PrevUtf8(text_, cursor_); return true;
        case kitkey::Right: cursor_ = NextUtf8(text_, cursor_); return true;
        case kitkey::Home: cursor_ = 0; return true;
        case kitkey::End: cursor_ = text_.size(); return true;
        default: return false;
    }
}

void TKitTextField::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    p.Box(image, rect, kitcolour::Field, focused ? kitcolour::Focus : kitcolour::Border, focused ? 2 : 1);
    // The text is split at the cursor, and each side goes through Sj before it is measured and
    // drawn.
    const std::string before = Sj(text_.substr(0, cursor_)), after = Sj(text_.substr(cursor_));
    const std::string comp = Sj(composing_);
    const int32_t y = rect.top + (rect.Height() - p.Cell()) / 2;
    int32_t x = rect.left + 4;
    p.Text(image, x, y, before, kitcolour::Text);
    x += p.TextWidth(before);
    // The composition is drawn at the cursor in the compose colour and underlined one pixel below
    // the cell.
    if (!comp.empty()) {
        const int32_t w = p.TextWidth(comp);
        p.Text(image, x, y, comp, kitcolour::Compose);
        image.FillRect(x, y + p.Cell() + 1, x + w, y + p.Cell() + 2, kitcolour::Compose);
        x += w;
    }
    if (focused) image.FillRect(x, y - 1, x + 1, y + p.Cell() + 1, kitcolour::Text);
    // The caret is one pixel wide after the before-text and the composition; the rest starts one
    // pixel further right, past it.
    p.Text(image, x + 1, y, after, kitcolour::Text);
}

int32_t TKitTextView::VisibleLines(const TKitPainter& p) const {
    // Lines are a cell plus 4 pixels tall inside 4-pixel margins: a 208-pixel view with a 16-pixel
    // cell shows 200 / 20 = 10 lines, and never fewer than one.
    return std::max<int32_t>(1, (rect.Height() - 8) / (p.Cell() + 4));
}

void TKitTextView::Scroll(int32_t lines, const TKitPainter& p) {
    const int32_t most = std::max<int32_t>(0, static_cast<int32_t>(lines_.size()) - VisibleLines(p));
    // The top line stays between 0 and size minus visible: with 25 lines and 10 visible it runs
    // 0..15.
    top_ = std::clamp<int32_t>(top_ + lines, 0, most);
}

bool TKitTextView::Key(int32_t vk, const TKitPainter& p) {
    switch (vk) {
        case kitkey::Up: Scroll(-1, p); return true;
        case kitkey::Down: Scroll(1, p); return true;
        case kitkey::PageUp: Scroll(-VisibleLines(p), p); return true;
        case kitkey::PageDown: Scroll(VisibleLines(p), p); return true;
        case kitkey::Home: Scroll(-top_, p); return true;
        // Scrolling by the whole line count overshoots on purpose; the clamp in Scroll settles on
        // the last page.
        case kitkey::End: Scroll(static_cast<int32_t>(lines_.size()), p); return true;
        default: return false;
    }
}

void TKitTextView::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    p.Box(image, rect, editable ? kitcolour::Field : kitcolour::Face, focused ? kitcolour::Focus : kitcolour::Border,
          focused ? 2 : 1);
    const int32_t shown = VisibleLines(p);
    for (int32_t i = 0; i < shown && top_ + i < static_cast<int32_t>(lines_.size()); ++i)
        p.Text(image, rect.left + 4, rect.top + 4 + i * (p.Cell() + 4), lines_[static_cast<size_t>(top_ + i)],
               kitcolour::Text);
    // The scroll bar: where the shown lines sit in the whole text.
    const int32_t total = static_cast<int32_t>(lines_.size());
    // The bar is drawn only when the text does not fit. For h = 200, 40 lines, top 10 and 10
    // shown, the thumb spans 50..100 below rect.top + 2.
    if (total > shown) {
        const int32_t h = rect.Height() - 4;
        const int32_t t = rect.top + 2 + static_cast<int32_t>(int64_t{h} * top_ / total);
        const int32_t b = rect.top + 2 + static_cast<int32_t>(int64_t{h} * (top_ + shown) / total);
        image.FillRect(rect.right - 8, t, rect.right - 3, b, kitcolour::Border);
    }
}

int32_t TKitSlider::PositionAt(int32_t x) const {
    // The track is inset 6 pixels on each side; the max of 1 keeps a narrow slider from dividing
    // by zero.
    const int32_t w = std::max<int32_t>(rect.Width() - 12, 1);
    const int64_t at = int64_t{std::clamp(x - rect.left - 6, 0, w)} * std::max(maximum, 0);
    // Rounds to the nearest step: a 100-pixel track with maximum 10 and the pointer 47 pixels in
    // gives (470 + 50) / 100 = 5. A negative maximum counts as 0, so the position is 0.
    return static_cast<int32_t>((at + w / 2) / w);
}

void TKitSlider::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    const int32_t mid = rect.top + rect.Height() / 2;
    if (focused) p.Box(image, rect, kitcolour::Face, kitcolour::Focus, 1);
    p.Box(image, {rect.left + 6, mid - 2, rect.right - 6, mid + 2}, kitcolour::Field, kitcolour::Border);
    const int32_t w = std::max<int32_t>(rect.Width() - 12, 1);
    // The thumb centre maps back the other way, with the position clamped to 0..maximum and a
    // divisor of at least 1.
    const int32_t x =
        rect.left + 6 +
        static_cast<int32_t>(int64_t{std::clamp(position, 0, std::max(maximum, 0))} * w / std::max(maximum, 1));
    p.Box(image, {x - 5, rect.top + 2, x + 5, rect.bottom - 2}, kitcolour::Button,
          focused ? kitcolour::Focus : kitcolour::Border);
}

void TKitCheck::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    // The box is as tall as the row allows, up to a cell plus 2, and is centred vertically.
    const int32_t size = std::min(rect.Height(), p.Cell() + 2);
    const TRect box{rect.left, rect.top + (rect.Height() - size) / 2, rect.left + size,
                    rect.top + (rect.Height() - size) / 2 + size};
    p.Box(image, box, kitcolour::Field, focused ? kitcolour::Focus : kitcolour::Border, focused ? 2 : 1);
    if (checked) image.FillRect(box.left + 4, box.top + 4, box.right - 4, box.bottom - 4, kitcolour::Focus);
    p.Text(image, box.right + 6, rect.top + (rect.Height() - p.Cell()) / 2, caption, kitcolour::Text);
}

bool TKitChoice::Step(int32_t by) {
    const int32_t n = static_cast<int32_t>(items.size());
    // Stepping stops at the ends rather than wrapping; with no items the range is 0..0.
    const int32_t next = std::clamp(selected + by, 0, std::max(n - 1, 0));
    // False when nothing changed, at an end or for a step of 0.
    if (next == selected) return false;
    selected = next;
    return true;
}

void TKitChoice::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    p.Box(image, rect, kitcolour::Field, focused ? kitcolour::Focus : kitcolour::Border, focused ? 2 : 1);
    const int32_t y = rect.top + (rect.Height() - p.Cell()) / 2;
    const int32_t n = static_cast<int32_t>(items.size());
    // An arrow is drawn in the border colour when there is nothing further that way.
    p.Text(image, rect.left + 6, y, "<", selected > 0 ? kitcolour::Text : kitcolour::Border);
    p.Text(image, rect.right - 6 - p.Cell() / 2, y, ">", selected + 1 < n ? kitcolour::Text : kitcolour::Border);
    // A selection outside the items draws no item text.
    if (selected >= 0 && selected < n) {
        const std::string& t = items[static_cast<size_t>(selected)];
        p.Text(image, rect.left + (rect.Width() - p.TextWidth(t)) / 2, y, t, kitcolour::Text);
    }
}

TRect TKitTabs::TabRect(size_t i, const TKitPainter& p) const {
    int32_t x = rect.left;
    for (size_t k = 0; k < captions.size(); ++k) {
        // Each tab is its caption plus 20 pixels, with 2-pixel gaps: captions of 32 and 48 give
        // tabs at 0..52 and 54..122 from rect.left.
        const int32_t w = p.TextWidth(captions[k]) + 20;
        if (k == i) return {x, rect.top, x + w, rect.bottom};
        x += w + 2;
    }
    // An index past the last caption gives an empty rectangle.
    return {};
}

int32_t TKitTabs::HitTest(int32_t x, int32_t y, const TKitPainter& p) const {
    for (size_t i = 0; i < captions.size(); ++i)
        if (TabRect(i, p).Contains(x, y)) return static_cast<int32_t>(i);
    // -1 when the point is on no tab.
    return -1;
}

void TKitTabs::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    image.FillRect(rect.left, rect.bottom - 1, rect.right, rect.bottom, kitcolour::Border);
    for (size_t i = 0; i < captions.size(); ++i) {
        const TRect r = TabRect(i, p);
        const bool on = static_cast<int32_t>(i) == current;
        // The current tab keeps its full height and reaches one pixel down over the base line; the
        // others start 3 pixels lower, and their captions sit 2 pixels lower.
        p.Box(image, {r.left, r.top + (on ? 0 : 3), r.right, r.bottom + (on ? 1 : 0)},
              on ? kitcolour::Face : kitcolour::Button, on && focused ? kitcolour::Focus : kitcolour::Border,
              on && focused ? 2 : 1);
        p.Text(image, r.left + 10, r.top + (r.Height() - p.Cell()) / 2 + (on ? 0 : 2), captions[i], kitcolour::Text);
    }
}

}  // namespace zel
