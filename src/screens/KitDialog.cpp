/*
 * Turns a TDialogContent into a centred kit dialog and runs it on kit events. The constructor
 * copies the caption, body, note, buttons, field text, preselected row and viewer text into
 * widgets. It then lays them out for an 800 x 600 screen until the host calls Layout with the real
 * size. Handle sends each event to the focused field, the editable viewer, the list or the
 * buttons. Every answer goes through Press, which either sets result_ and returns Done or stores a
 * refusal and returns Refused; Close and Esc answer with closeResult. Draw paints the same state,
 * so tests can drive the dialog by events alone.
 */
#include "screens/KitDialog.h"

#include <algorithm>

#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "screens/ZelMemoDialog.h"

namespace zel {

namespace {

// A list shows at most this many rows; a longer one scrolls by rowTop_, which MoveSelection moves
// so the selected row stays among them.
constexpr int32_t kShownRows = 8;  // rows of a list shown at once

}  // namespace

TKitDialog::TKitDialog(TDialogContent content, const TKitPainter& painter)
    : content_(std::move(content)), painter_(painter) {
    panel_.title = content_.caption;
    body_.text = content_.text;
    note_.text = content_.note;
    for (const TDialogButton& b : content_.buttons) buttons_.push_back({{}, b.caption});
    // The preset focus is clamped to the last button, so focus 5 with two buttons becomes 1; with
    // no buttons it is 0, which Press ignores as out of range.
    focus_ = std::min(content_.focus, buttons_.empty() ? size_t{0} : buttons_.size() - 1);
    // Result() gives the close answer until a button or key answers.
    result_ = content_.closeResult;
    // The field edits UTF-8 while fieldSjis_ keeps the Shift-JIS text, which is what FieldText
    // returns until a press converts the edited text; the field starts with the focus.
    if (content_.hasField) {
        field_.SetText(SjisToUtf8(content_.fieldText));
        fieldSjis_ = content_.fieldText;
        fieldFocused_ = true;
    }
    // A preselected row is taken only if it may be selected; a negative one reads row 0 through
    // std::max, but the second test keeps selected_ at -1.
    if (RowEnabled(static_cast<size_t>(std::max(0, content_.selectedRow))) && content_.selectedRow >= 0)
        selected_ = content_.selectedRow;
    if (content_.hasView) {
        view_.SetText(content_.viewText);
        view_.editable = content_.viewEditable;
    }
    // A provisional layout, so every rect exists before the host lays the dialog out for the
    // captured screen.
    Layout(800, 600);
}

// Rows are Cell() + 6 pixels high and shifted up by rowTop_ rows; with Cell 16 and rowTop_ 2, row
// 3 starts 24 pixels below rowsRect_.top. Rows scrolled out fall outside rowsRect_, and both Draw
// and Handle skip them.
TRect TKitDialog::RowRect(size_t i) const {
    const int32_t line = painter_.Cell() + 6;
    const int32_t top = rowsRect_.top + 2 + (static_cast<int32_t>(i) - rowTop_) * line;
    return {rowsRect_.left + 2, top, rowsRect_.right - 2, top + line};
}

// The viewer: its client area (below the title bar) of the size asked for,
// at least 480 x 320 and at most the screen, its parts placed by MemoLayout.
void TKitDialog::LayoutViewer(int32_t screenWidth, int32_t screenHeight) {
    const int32_t title = panel_.TitleHeight(painter_);
    // Example: viewWidth 300 on an 800 wide screen gives 480; on a 400 wide screen the cap of 384
    // wins, which is the narrow case handled below.
    const int32_t w = std::min(std::max(content_.viewWidth, 480), std::max(screenWidth - 16, 160));
    const int32_t h = std::min(std::max(content_.viewHeight, 320), std::max(screenHeight - 16 - title, 120));
    // The top is kept at 0 or below it never, so the title bar stays on screen when the panel is
    // as tall as allowed.
    const int32_t left = (screenWidth - w) / 2, top = std::max(0, (screenHeight - h - title) / 2);
    panel_.rect = {left, top, left + w, top + title + h};
    const TMemoLayout m = MemoLayout(w, h);
    auto place = [&](const TRect& r) {
        return TRect{left + r.left, top + title + r.top, left + r.right, top + title + r.bottom};
    };
    view_.rect = place(m.text);
    // Buttons in the order copy, OK, cancel; a caption left empty has no button.
    size_t i = 0;
    for (const TDialogButton& b : content_.buttons) {
        // Buttons are matched to places by result: kCopyResult to the copy place, 1 to OK, any
        // other result to cancel. buttons_ has one entry per content button, so i stays in step.
        const TRect& at = b.result == kCopyResult ? m.copy : b.result == 1 ? m.ok : m.cancel;
        buttons_[i++].rect = place(at);
    }
    // A screen too narrow for the viewer's own places: the buttons share the
    // bottom row instead of overlapping.
    if (w < 480 && !buttons_.empty()) {
        // Example: w 384 with three buttons gives each 125, so the buttons span left+8..125,
        // 133..250 and 258..375, each 117 wide with 8 between; only the horizontal edges change.
        const int32_t n = static_cast<int32_t>(buttons_.size()), each = (w - 8) / n;
        for (int32_t k = 0; k < n; ++k) {
            TRect& r = buttons_[static_cast<size_t>(k)].rect;
            r.left = left + 8 + k * each;
            r.right = r.left + each - 8;
        }
    }
}

void TKitDialog::Layout(int32_t screenWidth, int32_t screenHeight) {
    // A viewer has its own layout, so none of the message layout below applies to it.
    if (content_.hasView) return LayoutViewer(screenWidth, screenHeight);
    const TKitPainter& p = painter_;
    const int32_t line = p.Cell() + 4, pad = 16, gap = 8, bh = p.Cell() + 12;
    const std::vector<std::string> lines = SplitKitLines(content_.text);
    int32_t textW = 0;
    for (const std::string& l : lines) textW = std::max(textW, p.TextWidth(l));
    if (!content_.note.empty()) textW = std::max(textW, p.TextWidth(content_.note));
    std::vector<int32_t> widths;
    int32_t rowW = 0;
    for (const TKitButton& b : buttons_) {
        // Each button is at least 88 wide, else its caption plus 24; captions of 40 and 100 pixels
        // give 88 and 124, and rowW = 88 + 8 + 124 = 220.
        widths.push_back(std::max(88, p.TextWidth(b.caption) + 24));
        rowW += widths.back() + (widths.size() > 1 ? gap : 0);
    }
    const int32_t minW = content_.hasField ? 360 : 240;
    // Example without a field: textW 300 and rowW 220 give 300 + 32 = 332, capped at the screen
    // width less 16 (never below 120).
    const int32_t w = std::min(std::max({textW, rowW, minW}) + 2 * pad, std::max(screenWidth - 16, 120));
    const int32_t rowLine = p.Cell() + 6;
    const int32_t shownRows = std::min<int32_t>(static_cast<int32_t>(content_.rows.size()), kShownRows);
    const int32_t rowsH = content_.rows.empty() ? 0 : shownRows * rowLine + 4;
    for (const std::string& r : content_.rows) textW = std::max(textW, p.TextWidth(r) + 12);
    // The height sums the title, padding, body lines, the button row, and then the field, list and
    // note where present.
    int32_t h = panel_.TitleHeight(p) + pad + line * static_cast<int32_t>(lines.size()) + gap + bh + pad;
    if (content_.hasField) h += bh + gap;
    if (rowsH > 0) h += rowsH + gap;
    if (!content_.note.empty()) h += line;
    const int32_t left = (screenWidth - w) / 2, top = std::max(0, (screenHeight - h) / 2);
    panel_.rect = {left, top, left + w, top + h};
    // Parts are stacked downwards from below the title in the same order the height was summed.
    int32_t y = top + panel_.TitleHeight(p) + pad;
    body_.x = left + pad;
    body_.y = y;
    y += line * static_cast<int32_t>(lines.size()) + gap;
    if (content_.hasField) {
        field_.rect = {left + pad, y, left + w - pad, y + bh};
        y += bh + gap;
    }
    if (rowsH > 0) {
        rowsRect_ = {left + pad, y, left + w - pad, y + rowsH};
        y += rowsH + gap;
    }
    note_.x = left + pad;
    note_.y = y;
    // Buttons in a row at the bottom, right-aligned.
    int32_t x = left + w - pad - rowW;
    const int32_t by = top + h - pad - bh;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].rect = {x, by, x + widths[i], by + bh};
        x += widths[i] + gap;
    }
}

// Example with a field and two buttons: n is 3, and Shift-Tab from the field gives ((0 - 1) % 3 +
// 3) % 3 = 2, the last button; the second modulo keeps negative steps in range.
void TKitDialog::MoveFocus(int32_t by) {
    // The field, when there is one, comes before the buttons in the order.
    const int32_t n = static_cast<int32_t>(buttons_.size()) + (content_.hasField ? 1 : 0);
    // With neither a field nor buttons, focus has nowhere to go.
    if (n == 0) return;
    int32_t at = fieldFocused_ ? 0 : static_cast<int32_t>(focus_) + (content_.hasField ? 1 : 0);
    at = ((at + by) % n + n) % n;
    fieldFocused_ = content_.hasField && at == 0;
    if (!fieldFocused_) focus_ = static_cast<size_t>(at - (content_.hasField ? 1 : 0));
}

void TKitDialog::MoveSelection(int32_t by) {
    const int32_t n = static_cast<int32_t>(content_.rows.size());
    // Without a selection the walk starts just outside the list, so the first step lands on the
    // first row going down or the last going up. Disabled rows are skipped; running off the end
    // leaves the selection and scroll unchanged.
    for (int32_t at = selected_ < 0 ? (by > 0 ? -1 : n) : selected_;;) {
        at += by;
        if (at < 0 || at >= n) return;
        if (RowEnabled(static_cast<size_t>(at))) {
            selected_ = at;
            break;
        }
    }
    // Keep the selected row in view.
    if (selected_ < rowTop_) rowTop_ = selected_;
    // Example: selected_ 10 with rowTop_ 0 sets rowTop_ to 3, so rows 3 to 10 are shown.
    if (selected_ >= rowTop_ + kShownRows) rowTop_ = selected_ - kShownRows + 1;
}

void TKitDialog::EditView(std::string_view sjis, bool backspace) {
    std::string& t = content_.viewText;
    if (backspace) {
        // A line break is removed as one unit, so CR LF never loses only its LF.
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) {
            t.resize(t.size() - 2);
        } else {
            size_t last = 0;
            // A Shift-JIS trail byte can look like a single-byte character, so the last
            // character's start is found by walking forward from the beginning.
            for (size_t i = 0; i < t.size(); i = NextCharPos(t, i)) last = i;
            t.resize(t.empty() ? 0 : last);
        }
    } else {
        t += sjis;
    }
    // The view is refreshed and moved to its end so the edit point stays visible.
    view_.SetText(t);
    view_.Key(kitkey::End, painter_);
}

TKitDialog::Step TKitDialog::Press(size_t i) {
    // An index past the buttons, such as focus 0 with no buttons, does nothing.
    if (i >= buttons_.size()) return Step::Running;
    const int32_t r = content_.buttons[i].result;
    if (content_.hasView && r == kCopyResult) {
        // The copy button hands over the whole viewer text and keeps the dialog open.
        if (copy) copy(content_.viewText);
        return Step::Running;
    }
    // A list answers OK only with a row selected.
    if (!content_.rows.empty() && r == 1 && selected_ < 0) return Step::Running;
    if (content_.hasField) {
        std::string sjis;
        // For OK, a set check decides: a non-empty reply refuses and keeps the dialog open, an
        // empty one stores the Shift-JIS text it produced.
        if (r == 1 && check) {
            refusal_ = check(field_.Text(), sjis);
            if (!refusal_.empty()) return Step::Refused;
            fieldSjis_ = sjis;
        } else if (Utf8ToSjis(field_.Text(), sjis)) {
            fieldSjis_ = sjis;
        } else if (r == 1) {
            // A refusal text in Shift-JIS, which the host shows in a nested message before the
            // dialog goes on.
            refusal_ = Sj("使用できない文字が含まれています（Shift-JISで表せない文字です）。");
            return Step::Refused;
        }
    }
    result_ = r;
    return Step::Done;
}

TKitDialog::Step TKitDialog::Handle(const TKitEvent& e) {
    switch (e.kind) {
        // Closing the window answers like Esc, with closeResult.
        case TKitEvent::Close: result_ = content_.closeResult; return Step::Done;
        case TKitEvent::Move:
            // Movement only updates hover, never focus or answers.
            for (TKitButton& b : buttons_) b.hover = b.rect.Contains(e.x, e.y);
            return Step::Running;
        case TKitEvent::Down:
            // Presses with a nonzero key are ignored, here and on release.
            if (e.key != 0) return Step::Running;
            // A row counts only when it is enabled and wholly inside the visible list. The first
            // press selects it; a second press on the selected row presses the first button of
            // result 1.
            if (!content_.rows.empty() && rowsRect_.Contains(e.x, e.y))
                for (size_t r = 0; r < content_.rows.size(); ++r)
                    if (RowEnabled(r) && RowRect(r).Contains(e.x, e.y) && RowRect(r).top >= rowsRect_.top &&
                        RowRect(r).bottom <= rowsRect_.bottom) {
                        // A second press on the selected row accepts it.
                        if (selected_ == static_cast<int32_t>(r)) {
                            for (size_t b = 0; b < content_.buttons.size(); ++b)
                                if (content_.buttons[b].result == 1) return Press(b);
                        }
                        selected_ = static_cast<int32_t>(r);
                    }
            // A button press only marks the button and moves the focus to it; the answer comes on
            // release, so dragging off the button cancels.
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i].rect.Contains(e.x, e.y)) {
                    pressed_ = static_cast<int>(i);
                    buttons_[i].pressed = true;
                    focus_ = i;
                    fieldFocused_ = false;
                }
            if (content_.hasField && field_.rect.Contains(e.x, e.y)) fieldFocused_ = true;
            return Step::Running;
        case TKitEvent::Up: {
            // A release with no button held does nothing.
            if (e.key != 0 || pressed_ < 0) return Step::Running;
            const size_t i = static_cast<size_t>(pressed_);
            buttons_[i].pressed = false;
            pressed_ = -1;
            return buttons_[i].rect.Contains(e.x, e.y) ? Press(i) : Step::Running;
        }
        case TKitEvent::Text:
            // Typed text goes to the focused field; otherwise to an editable viewer, dropping text
            // with no Shift-JIS form; otherwise it is tried as a button accelerator.
            if (fieldFocused_) {
                field_.Insert(e.text);
                return Step::Running;
            }
            if (content_.viewEditable) {
                std::string sjis;
                if (Utf8ToSjis(e.text, sjis)) EditView(sjis, false);
                return Step::Running;
            }
            if (const int b = FindAccelerator(content_.buttons, Sj(e.text)); b >= 0)
                return Press(static_cast<size_t>(b));
            return Step::Running;
        case TKitEvent::Compose:
            if (fieldFocused_) field_.SetComposition(e.text);
            return Step::Running;
        case TKitEvent::Wheel:
            // Each wheel notch scrolls the viewer three steps, the sign reversed.
            if (content_.hasView) view_.Scroll(-3 * e.key, painter_);
            return Step::Running;
        case TKitEvent::Key: break;
    }
    if (fieldFocused_ && !field_.Composition().empty()) return Step::Running;  // the IME's own keys
    // An editable viewer takes line breaks and deletions; space comes as text.
    if (content_.viewEditable && (e.key == kitkey::Enter || e.key == kitkey::Back || e.key == kitkey::Space)) {
        // Enter adds CR LF and Backspace deletes; Space is ignored here because it arrives as
        // text.
        if (e.key != kitkey::Space) EditView("\r\n", e.key == kitkey::Back);
        return Step::Running;
    }
    switch (e.key) {
        case kitkey::Esc: result_ = content_.closeResult; return Step::Done;
        case kitkey::Tab: MoveFocus(e.shift ? -1 : 1); return Step::Running;
        case kitkey::Enter:
            // Enter in the field presses the content's enter button, not the focused one.
            if (fieldFocused_) return Press(content_.enterButton);
            return Press(focus_);
        case kitkey::Space:
            // Space in the field does nothing here, since the field gets it as text.
            if (!fieldFocused_) return Press(focus_);
            return Step::Running;
        case kitkey::Up:
        case kitkey::Down:
            // Up and Down move a list's selection first, then scroll a viewer; otherwise they fall
            // through and move the focus.
            if (!content_.rows.empty()) {
                MoveSelection(e.key == kitkey::Up ? -1 : 1);
                return Step::Running;
            }
            if (content_.hasView) {
                view_.Key(e.key, painter_);
                return Step::Running;
            }
            break;
        case kitkey::PageUp:
        case kitkey::PageDown:
        case kitkey::Home:
        case kitkey::End:
            if (content_.hasView && !fieldFocused_) {
                view_.Key(e.key, painter_);
                return Step::Running;
            }
            break;
        default: break;
    }
    // Left and Right stay with the field for its caret; Up and Down always move the focus.
    switch (e.key) {
        case kitkey::Left:
        case kitkey::Up:
            if (fieldFocused_ && e.key == kitkey::Left) break;
            MoveFocus(-1);
            return Step::Running;
        case kitkey::Right:
        case kitkey::Down:
            if (fieldFocused_ && e.key == kitkey::Right) break;
            MoveFocus(1);
            return Step::Running;
        default: break;
    }
    if (fieldFocused_) {
        // Any other key goes to the field to edit.
        field_.Key(e.key);
        return Step::Running;
    }
    // Letters and digits as keys (no text input running): accelerators.
    if ((e.key >= 'A' && e.key <= 'Z') || (e.key >= '0' && e.key <= '9')) {
        // The key code of a letter or digit is its character, so it can be looked up as an
        // accelerator.
        const char c = static_cast<char>(e.key);
        if (const int b = FindAccelerator(content_.buttons, std::string_view(&c, 1)); b >= 0)
            return Press(static_cast<size_t>(b));
    }
    return Step::Running;
}

// The parts are drawn from the panel up to the buttons, so later ones cover earlier ones.
void TKitDialog::Draw(TARGB8888& canvas) const {
    panel_.Draw(canvas, painter_);
    body_.Draw(canvas, painter_);
    if (content_.hasField) field_.Draw(canvas, painter_, fieldFocused_);
    if (content_.hasView) view_.Draw(canvas, painter_, false);
    if (!content_.rows.empty()) {
        painter_.Box(canvas, rowsRect_, kitcolour::Field, kitcolour::Border);
        for (size_t r = 0; r < content_.rows.size(); ++r) {
            const TRect at = RowRect(r);
            // Rows scrolled out of the list are not drawn.
            if (at.top < rowsRect_.top || at.bottom > rowsRect_.bottom) continue;
            const bool sel = static_cast<int32_t>(r) == selected_;
            if (sel) canvas.FillRect(at.left, at.top, at.right, at.bottom, kitcolour::Focus);
            // Ink follows the state: title text on the focus fill when selected, normal text when
            // enabled, the border colour when disabled.
            const uint32_t ink = sel ? kitcolour::TitleText : RowEnabled(r) ? kitcolour::Text : kitcolour::Border;
            painter_.Text(canvas, at.left + 4, at.top + 3, content_.rows[r], ink);
        }
    }
    if (!content_.note.empty()) note_.Draw(canvas, painter_);
    // A button shows as focused only while the field does not have the focus.
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].Draw(canvas, painter_, !fieldFocused_ && i == focus_);
}

}  // namespace zel
