/*
 * Reads and writes the game-pad settings file and runs the button-settings menu. ParsePadSettings
 * and FormatPadSettings convert between TPadSettings and name=value text; the formatter keeps the
 * old file's unrelated lines, and the Load and Save wrappers add the host file, written
 * atomically. TPadMenu needs Open first, which loads the settings and shows the mouse page. Handle
 * edits settings_ through the current page's controls. Close saves and applies them only when OK
 * ended the menu.
 */
#include "screens/PadMenuLib.h"

#include <algorithm>

#include "base/AtomicFile.h"
#include "base/NameValueText.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Lib.h"
#include "platform/Dialogs.h"

namespace zel {

namespace {

// Setting-file keys, indexed by TPadAction; the labels below use the same index. ShowPage puts
// actions below kPadMouseActions on the mouse page and the rest on the shortcut page.
constexpr const char* kActionKeys[kPadActions] = {"MouseLeft", "MouseRight",   "MouseMiddle", "WheelUp",
                                                  "WheelDown", "KeyEnter",     "KeyEsc",      "KeySpace",
                                                  "KeyCtrl",   "KeyBackSpace", "KeyPageUp",   "KeyPageDown"};
constexpr const char* kActionLabels[kPadActions] = {"左クリック", "右クリック",     "中クリック",  "ホイール上",
                                                    "ホイール下", "Enter キー",     "Esc キー",    "Space キー",
                                                    "Ctrl キー",  "BackSpace キー", "PageUp キー", "PageDown キー"};
// The choice items: none, then the assignable buttons in TPadButton order.
constexpr const char* kButtonCaptions[1 + kPadAssignable] = {"なし",  "A",  "B",  "X",  "Y",  "BACK", "GUIDE",
                                                             "START", "LS", "RS", "LB", "RB", "LT",   "RT"};
// Speed is kMinSpeed plus the slider position times this step, so position 5 means kMinSpeed + 50.
constexpr int32_t kSpeedStep = 10;  // pixels a second per slider position

// Accepts decimal with an optional '-', or hex after '$'. An empty value, a lone sign, or any
// other character gives nullopt: "$1F" gives 31, "-12" gives -12, "12px" gives nothing.
std::optional<int64_t> ReadInt(const TNameValueText& t, std::string_view key) {
    const std::string* v = t.Find(key);
    if (!v) return std::nullopt;
    const std::string_view s = TrimBlanks(*v);
    if (s.empty()) return std::nullopt;
    int64_t n = 0;
    size_t i = 0;
    const bool hex = s[0] == '$';
    const bool negative = !hex && s[0] == '-';
    i = hex || negative ? 1 : 0;
    if (i >= s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        n = n * (hex ? 16 : 10) + d;
        // Saturating here keeps n from overflowing on a long run of digits. The callers clamp to
        // far smaller ranges afterwards.
        if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;  // far out of range either way
    }
    return negative ? -n : n;
}

}  // namespace

TPadSettings ParsePadSettings(std::string_view text) {
    TPadSettings s;
    const TNameValueText t(text);
    // A missing or unreadable value keeps the default. A readable one is clamped into the allowed
    // range.
    if (auto v = ReadInt(t, "Speed"))
        s.speed = static_cast<int32_t>(std::clamp<int64_t>(*v, TPadSettings::kMinSpeed, TPadSettings::kMaxSpeed));
    if (auto v = ReadInt(t, "DeadZone"))
        s.deadZone = static_cast<int32_t>(std::clamp<int64_t>(*v, 0, TPadSettings::kMaxDeadZone));
    // given marks the actions the file itself set, as opposed to the defaults.
    bool given[kPadActions] = {};
    for (int a = 0; a < kPadActions; ++a) {
        const std::string* v = t.Find(kActionKeys[a]);
        if (!v) continue;
        // Names are trimmed. Unknown names, and buttons at or past kPadAssignable, leave the
        // action at its default.
        const std::optional<TPadButton> b = PadButtonOfName(TrimBlanks(*v));
        // The d-pad is the arrows; it takes no assignment.
        if (b && static_cast<int>(*b) < kPadAssignable) {
            s.buttons[static_cast<size_t>(a)] = *b;
            given[a] = true;
        }
    }
    // A button the file gives an action is no longer the default of another
    // (MouseLeft=x alone does not leave X holding Ctrl as well).
    for (int a = 0; a < kPadActions; ++a) {
        // Only actions the file did not set lose the button, so a file that gives one button to
        // two actions keeps both. None is skipped because it assigns nothing.
        const TPadButton b = s.buttons[static_cast<size_t>(a)];
        if (!given[a] || b == TPadButton::None) continue;
        for (int other = 0; other < kPadActions; ++other)
            if (!given[other] && s.buttons[static_cast<size_t>(other)] == b)
                s.buttons[static_cast<size_t>(other)] = TPadButton::None;
    }
    return s;
}

std::string FormatPadSettings(const TPadSettings& s, std::string_view old) {
    // Our keys are written first, in kActionKeys order with CRLF endings and buttons by
    // PadButtonName, then the kept lines.
    std::string out = "Speed=" + std::to_string(s.speed) + "\r\nDeadZone=" + std::to_string(s.deadZone) + "\r\n";
    for (int a = 0; a < kPadActions; ++a)
        out +=
            std::string(kActionKeys[a]) + "=" + std::string(PadButtonName(s.buttons[static_cast<size_t>(a)])) + "\r\n";
    // The lines that are not ours, as they were.
    for (std::string_view line : SplitLines(old)) {
        if (line.empty()) continue;
        // Blank lines are dropped, and lines that are not name=value are kept. Names compare
        // without case, so an old "speed=" line is not written twice.
        if (const auto nv = SplitNameValue(line)) {
            bool ours = EqualsNoCase(nv->first, "Speed") || EqualsNoCase(nv->first, "DeadZone");
            for (const char* k : kActionKeys) ours |= EqualsNoCase(nv->first, k);
            if (ours) continue;
        }
        out += std::string(line) + "\r\n";
    }
    return out;
}

TPadSettings LoadPadSettingsFile(const std::string& hostPath) {
    std::string text;
    // A missing or unreadable file gives the default settings.
    if (!ReadWholeFile(hostPath, text)) return TPadSettings();
    return ParsePadSettings(text);
}

bool SavePadSettingsFile(const TPadSettings& s, const std::string& hostPath, std::string* err) {
    std::string old;
    // When there is no old file, nothing is kept beyond our own keys.
    if (!ReadWholeFile(hostPath, old)) old.clear();
    return AtomicWriteFile(hostPath, FormatPadSettings(s, old), err);
}

TPadMenu::TPadMenu(TPadMenuParts parts, const TKitPainter& painter) : parts_(std::move(parts)), painter_(painter) {
    panel_.title = Sj("ボタン設定");
    tabs_.captions = {Sj("マウス"), Sj("ショートカット")};
}

void TPadMenu::Open() {
    // With no file configured, the menu starts from the defaults.
    settings_ = parts_.file.empty() ? TPadSettings() : LoadPadSettingsFile(parts_.file);
    // touched_ starts clear, so Close only counts assignments changed in this session.
    touched_.fill(false);
    accepted_ = false;
    dragging_ = pressed_ = -1;
    ShowPage(Mouse);
}

bool TPadMenu::Close() {
    // A cancelled menu writes and applies nothing and reports success.
    if (!accepted_) return true;
    // The same clearing as in ParsePadSettings, keyed on touched_. A button the player picked is
    // taken away from every action left alone this session.
    for (size_t a = 0; a < touched_.size(); ++a) {
        const TPadButton b = settings_.buttons[a];
        if (!touched_[a] || b == TPadButton::None) continue;
        for (size_t other = 0; other < touched_.size(); ++other)
            if (!touched_[other] && settings_.buttons[other] == b) settings_.buttons[other] = TPadButton::None;
    }
    bool written = true;
    if (!parts_.file.empty()) {
        std::string err;
        written = SavePadSettingsFile(settings_, parts_.file, &err);
        // A failed write is reported only when a dialog service is present.
        if (!written && parts_.dialogs) parts_.dialogs->Message(Sj("ボタン設定を保存できませんでした。"), Sj("ＯＫ"));
    }
    // apply runs even when writing failed, so the game still uses the new settings.
    if (parts_.apply) parts_.apply(settings_);
    return written;
}

// Rebuilds the controls for one page, so controls_ only ever holds the page on screen.
void TPadMenu::ShowPage(int32_t page) {
    page_ = page;
    tabs_.current = page;
    controls_.clear();
    if (page == Mouse) {
        TControl speed;
        speed.slider = true;
        speed.action = -1;
        speed.label = Sj("速度");
        // Speed slider positions count steps of kSpeedStep from kMinSpeed.
        speed.bar.maximum = (TPadSettings::kMaxSpeed - TPadSettings::kMinSpeed) / kSpeedStep;
        controls_.push_back(std::move(speed));
        TControl dead;
        dead.slider = true;
        // Actions -1 and -2 mark the speed and dead-zone sliders. Refill, Changed and Shown all
        // switch on these values.
        dead.action = -2;
        dead.label = Sj("遊び");
        dead.bar.maximum = TPadSettings::kMaxDeadZone;
        controls_.push_back(std::move(dead));
    }
    const int first = page == Mouse ? 0 : kPadMouseActions, last = page == Mouse ? kPadMouseActions : kPadActions;
    for (int a = first; a < last; ++a) {
        TControl c;
        c.action = a;
        c.label = Sj(kActionLabels[a]);
        // Every choice holds the full caption list, so its item index is the button value plus
        // one.
        for (const char* item : kButtonCaptions) c.choice.items.push_back(Sj(item));
        controls_.push_back(std::move(c));
    }
    // Button indices are fixed: 0 resets, 1 is OK, 2 cancels. Press switches on them.
    buttons_ = {{{}, Sj("初期設定に戻す")}, {{}, "OK"}, {{}, Sj("キャンセル")}};
    // Focus 0 is the tab strip, so 1 puts focus on the page's first control.
    focus_ = 1;
    Refill();
    // Lays out with the size from the last Layout call.
    Layout(screenW_, screenH_);
}

void TPadMenu::Refill() {
    for (TControl& c : controls_) {
        // The speed position is (speed - kMinSpeed) / kSpeedStep, which rounds down a speed read
        // from the file that falls between steps.
        if (c.action == -1) c.bar.position = (settings_.speed - TPadSettings::kMinSpeed) / kSpeedStep;
        else if (c.action == -2) c.bar.position = settings_.deadZone;
        else c.choice.selected = 1 + static_cast<int32_t>(settings_.Button(static_cast<TPadAction>(c.action)));
    }
}

// Changed is the reverse of Refill. Only a changed choice marks its action as touched.
void TPadMenu::Changed(TControl& c) {
    if (c.action == -1) settings_.speed = TPadSettings::kMinSpeed + c.bar.position * kSpeedStep;
    else if (c.action == -2) settings_.deadZone = c.bar.position;
    else {
        settings_.Button(static_cast<TPadAction>(c.action)) = static_cast<TPadButton>(c.choice.selected - 1);
        touched_[static_cast<size_t>(c.action)] = true;
    }
}

// Each nudge moves a slider 5 positions, which is 50 pixels a second on the speed slider, clamped
// to the bar. A choice steps one item. Changed runs only when a value actually moved.
void TPadMenu::Nudge(TControl& c, int32_t by) {
    if (c.slider) {
        const int32_t before = c.bar.position;
        c.bar.position = std::clamp(before + by * 5, 0, c.bar.maximum);
        if (c.bar.position != before) Changed(c);
    } else if (c.choice.Step(by)) {
        Changed(c);
    }
}

// The assignments of the page shown go back to the defaults, once the
// player agrees; the speed and the dead zone stay.
void TPadMenu::Reset() {
    const char* question = page_ == Mouse ? "マウスのキー設定を初期設定に戻します。宜しいですか？"
                                          : "ショートカットのキー設定を初期設定に戻します。宜しいですか？";
    // A "yes" answer is 1. Without a dialog service, the reset goes ahead without asking.
    if (parts_.dialogs && parts_.dialogs->Confirm(Sj(question), Sj("はい"), Sj("いいえ")) != 1) return;
    const int first = page_ == Mouse ? 0 : kPadMouseActions, last = page_ == Mouse ? kPadMouseActions : kPadActions;
    for (int a = first; a < last; ++a) {
        settings_.Button(static_cast<TPadAction>(a)) = PadActionDefault(static_cast<TPadAction>(a));
        // The reset actions count as untouched again, so Close does not treat their defaults as
        // the player's picks.
        touched_[static_cast<size_t>(a)] = false;
    }
    Refill();
}

TPadMenu::Step TPadMenu::Press(size_t i) {
    switch (i) {
        case 0: Reset(); return Step::Running;
        case 1: accepted_ = true; return Step::Done;
        default: accepted_ = false; return Step::Done;
    }
}

void TPadMenu::Layout(int32_t screenWidth, int32_t screenHeight) {
    screenW_ = screenWidth;
    screenH_ = screenHeight;
    const TKitPainter& p = painter_;
    const int32_t pad = 12, row = p.Cell() + 12, bh = p.Cell() + 12, tabH = p.Cell() + 10;
    // The height is always sized for the taller mouse page, so the panel keeps its size when the
    // page changes.
    const int32_t rows = 7;  // the mouse page, the taller
    // At least 480 pixels or 32 cells wide, but never wider than the screen less 16 (and never
    // below 200).
    const int32_t w = std::min(std::max(480, p.Cell() * 32), std::max(screenWidth - 16, 200));
    const int32_t h = panel_.TitleHeight(p) + pad + tabH + pad + rows * row + pad + bh + pad;
    const int32_t left = (screenWidth - w) / 2, top = std::max(0, (screenHeight - h) / 2);
    panel_.rect = {left, top, left + w, top + h};
    int32_t y = top + panel_.TitleHeight(p) + pad;
    tabs_.rect = {left + pad, y, left + w - pad, y + tabH};
    y += tabH + pad;
    const int32_t labelW = p.Cell() * 8 + 8, valueW = p.Cell() * 7;
    for (TControl& c : controls_) {
        // Each control leaves a label column of 8 cells plus 8 pixels on the left and a value
        // column of 7 cells on the right.
        c.rect = {left + pad + labelW, y + 2, left + w - pad - valueW, y + row - 4};
        c.bar.rect = c.choice.rect = c.rect;
        y += row;
    }
    int32_t x = left + w - pad;
    const int32_t by = top + h - pad - bh;
    // Buttons are placed right to left, each at least 88 wide and 8 apart, so cancel ends at the
    // right edge.
    for (size_t i = buttons_.size(); i-- > 0;) {
        const int32_t bw = std::max(88, p.TextWidth(buttons_[i].caption) + 24);
        buttons_[i].rect = {x - bw, by, x, by + bh};
        x -= bw + 8;
    }
}

TPadMenu::Step TPadMenu::Handle(const TKitEvent& e) {
    // Focus order: 0 is the tab strip, 1..n the controls, then the buttons in index order.
    const size_t n = controls_.size();
    switch (e.kind) {
        case TKitEvent::Close: accepted_ = false; return Step::Done;
        case TKitEvent::Move:
            for (TKitButton& b : buttons_) b.hover = b.rect.Contains(e.x, e.y);
            if (dragging_ >= 0) {
                TControl& c = controls_[static_cast<size_t>(dragging_)];
                const int32_t before = c.bar.position;
                c.bar.position = c.bar.PositionAt(e.x);
                if (c.bar.position != before) Changed(c);
            }
            return Step::Running;
        case TKitEvent::Down:
            // A press with key 1 cancels the menu at once.
            if (e.key == 1) {
                accepted_ = false;
                return Step::Done;
            }
            if (e.key != 0) return Step::Running;
            if (const int32_t t = tabs_.HitTest(e.x, e.y, painter_); t >= 0) {
                // A tab press switches page when it differs. Focus then goes to the tab strip
                // either way.
                if (t != page_) ShowPage(t);
                focus_ = 0;
                return Step::Running;
            }
            for (size_t i = 0; i < n; ++i) {
                TControl& c = controls_[i];
                if (!c.rect.Contains(e.x, e.y)) continue;
                focus_ = i + 1;
                // A press on a slider starts a drag and jumps its value to the pressed point. A
                // choice changes only if PressAt reports it did.
                if (c.slider) {
                    dragging_ = static_cast<int32_t>(i);
                    const int32_t before = c.bar.position;
                    c.bar.position = c.bar.PositionAt(e.x);
                    if (c.bar.position != before) Changed(c);
                } else if (c.choice.PressAt(e.x)) {
                    Changed(c);
                }
                return Step::Running;
            }
            // A button press only marks the button; the action waits for the release over the same
            // button.
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i].rect.Contains(e.x, e.y)) {
                    pressed_ = static_cast<int32_t>(i);
                    buttons_[i].pressed = true;
                    focus_ = 1 + n + i;
                }
            return Step::Running;
        case TKitEvent::Up: {
            // Any release ends a slider drag.
            dragging_ = -1;
            if (e.key != 0 || pressed_ < 0) return Step::Running;
            const size_t i = static_cast<size_t>(pressed_);
            buttons_[i].pressed = false;
            pressed_ = -1;
            return buttons_[i].rect.Contains(e.x, e.y) ? Press(i) : Step::Running;
        }
        case TKitEvent::Wheel:
            // The wheel nudges the focused control by one step in the direction of its sign. It
            // does nothing on the tabs or buttons.
            if (focus_ >= 1 && focus_ <= n) Nudge(controls_[focus_ - 1], e.key > 0 ? 1 : -1);
            return Step::Running;
        case TKitEvent::Text:
        case TKitEvent::Compose: return Step::Running;
        case TKitEvent::Key: break;
    }
    const size_t all = 1 + n + buttons_.size();
    // Adding all before the modulo keeps the result non-negative: from 0 with by = -1 focus goes
    // to all - 1, the last button.
    auto move = [&](int32_t by) {
        focus_ = static_cast<size_t>((static_cast<int64_t>(focus_) + by + static_cast<int64_t>(all)) %
                                     static_cast<int64_t>(all));
    };
    switch (e.key) {
        case kitkey::Esc: accepted_ = false; return Step::Done;
        case kitkey::Tab: move(e.shift ? -1 : 1); return Step::Running;
        case kitkey::Up: move(-1); return Step::Running;
        case kitkey::Down: move(1); return Step::Running;
        case kitkey::PageUp:
        // PageUp and PageDown switch page from anywhere. ShowPage moves focus to the first
        // control.
        case kitkey::PageDown: ShowPage(page_ == Mouse ? Shortcut : Mouse); return Step::Running;
        case kitkey::Left:
        case kitkey::Right: {
            const int32_t by = e.key == kitkey::Left ? -1 : 1;
            // On the tab strip, Left and Right switch page and focus stays on the strip. On a
            // control they nudge it; on the buttons they move focus.
            if (focus_ == 0) {
                ShowPage(page_ == Mouse ? Shortcut : Mouse);
                focus_ = 0;
            } else if (focus_ <= n) Nudge(controls_[focus_ - 1], by);
            else move(by);
            return Step::Running;
        }
        case kitkey::Enter:
        case kitkey::Space:
            // Enter or Space on a button presses it. Enter anywhere else presses OK, while Space
            // on a control does nothing.
            if (focus_ > n) return Press(focus_ - 1 - n);
            if (e.key == kitkey::Enter) return Press(1);  // the default button: OK
            return Step::Running;
        default: return Step::Running;
    }
}

std::string TPadMenu::Shown(const TControl& c) const {
    if (c.action == -1) return "(" + std::to_string(settings_.speed) + "pix/sec)";
    if (c.action == -2) return std::to_string(settings_.deadZone) + Sj(" ％");
    // The choice index is clamped into the item list, so an out-of-range selection shows an end
    // item.
    return c.choice.items[static_cast<size_t>(
        std::clamp<int32_t>(c.choice.selected, 0, static_cast<int32_t>(c.choice.items.size()) - 1))];
}

// One row per control on the current page, holding its label, rectangle and shown value.
std::vector<TPadMenu::TRow> TPadMenu::Rows() const {
    std::vector<TRow> rows;
    for (const TControl& c : controls_) rows.push_back({c.label, c.rect, Shown(c)});
    return rows;
}

void TPadMenu::Draw(TARGB8888& canvas) const {
    panel_.Draw(canvas, painter_);
    tabs_.Draw(canvas, painter_, focus_ == 0);
    for (size_t i = 0; i < controls_.size(); ++i) {
        const TControl& c = controls_[i];
        const bool focused = focus_ == i + 1;
        // The label is centred vertically in the control's row at the panel's left padding. A
        // slider's value text goes right of the bar.
        const int32_t ty = c.rect.top + (c.rect.Height() - painter_.Cell()) / 2;
        painter_.Text(canvas, panel_.rect.left + 12, ty, c.label, kitcolour::Text);
        if (c.slider) {
            c.bar.Draw(canvas, painter_, focused);
            painter_.Text(canvas, c.rect.right + 8, ty, Shown(c), kitcolour::Text);
        } else {
            c.choice.Draw(canvas, painter_, focused);
        }
    }
    // A button is highlighted when focus equals one plus the control count plus its index.
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].Draw(canvas, painter_, focus_ == 1 + controls_.size() + i);
}

}  // namespace zel
