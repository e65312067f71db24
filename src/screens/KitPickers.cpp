/*
 * Implements three modal pickers on one shared frame. TKitPickerBase centres a titled panel,
 * places OK and cancel along its bottom, and runs the focus ring, Esc, Tab and the button presses
 * in Common. Each picker's Handle first tries its own controls and passes everything it did not
 * take to Common, which calls the picker's Accept for OK. Focus numbers run 0..controls-1 for the
 * picker's controls, then controls for OK and controls+1 for cancel. result_ stays 0 unless an
 * answer is accepted.
 */
#include "screens/KitPickers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "screens/DialogModel.h"

namespace zel {

namespace {

// Padding inside the panel edge and the gap between stacked parts, in pixels; every picker layout
// here uses both.
constexpr int32_t kPad = 12, kGap = 8;

// An empty caption falls back to the given text passed through Sj, so callers can pass "" to get
// the stock wording.
std::string OrDefault(const std::string& caption, const char* fallback) {
    return caption.empty() ? Sj(fallback) : caption;
}

// A failed stat, such as a missing path or no permission, counts as not a folder, so callers go on
// to treat the name as a file.
bool IsFolderPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Cuts at the last slash. "/home/a" gives "/home", while "/home" or a name with no slash gives
// "/", so climbing from the root stays at the root.
std::string Parent(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

// A slash is added only when needed: Join("/a", "b") and Join("/a/", "b") both give "/a/b".
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

// --- rows ---------------------------------------------------------------

int32_t TKitRows::Shown(const TKitPainter& p) const {
    // Each row takes the font cell plus 6 pixels, and the box keeps a 2-pixel inset top and
    // bottom. With a 16-pixel cell and a 224-pixel box that is 220 / 22 = 10 rows. A box too short
    // for any row still reports 1.
    return std::max<int32_t>(1, (rect.Height() - 4) / (p.Cell() + 6));
}

// Rows are placed relative to the scroll offset top, so a row above it gets a rectangle above the
// box. Draw only asks for rows in [top, top + Shown).
TRect TKitRows::RowRect(int32_t i, const TKitPainter& p) const {
    const int32_t line = p.Cell() + 6, y = rect.top + 2 + (i - top) * line;
    return {rect.left + 2, y, rect.right - 2, y + line};
}

// Integer division maps the y offset to a row index. The range check then drops rows past the view
// or past the list end, so a click in the empty part of a short list gives -1.
int32_t TKitRows::RowAt(int32_t x, int32_t y, const TKitPainter& p) const {
    if (!rect.Contains(x, y)) return -1;
    const int32_t i = top + (y - rect.top - 2) / (p.Cell() + 6);
    return i >= top && i < top + Shown(p) && i < static_cast<int32_t>(rows.size()) ? i : -1;
}

// With no rows there is nothing to select and nothing to scroll.
void TKitRows::Select(int32_t row, const TKitPainter& p) {
    const int32_t n = static_cast<int32_t>(rows.size());
    if (n == 0) {
        selected = -1;
        top = 0;
        return;
    }
    // Out-of-range rows clamp to the ends: row -1 or -2 lands on 0, and one past the end lands on
    // the last row. Then top scrolls just enough. With 10 rows shown and top 0, selecting row 12
    // sets top to 12 - 10 + 1 = 3, making row 12 the bottom visible row.
    selected = std::clamp(row, 0, n - 1);
    if (selected < top) top = selected;
    if (selected >= top + Shown(p)) top = selected - Shown(p) + 1;
}

void TKitRows::Draw(TARGB8888& image, const TKitPainter& p, bool focused) const {
    // The frame is 2 pixels in the focus colour when focused, otherwise 1 pixel in the border
    // colour. Only visible rows are drawn, and the selected one sits on a focus-coloured bar with
    // title-coloured text.
    p.Box(image, rect, kitcolour::Field, focused ? kitcolour::Focus : kitcolour::Border, focused ? 2 : 1);
    for (int32_t i = top; i < top + Shown(p) && i < static_cast<int32_t>(rows.size()); ++i) {
        const TRect r = RowRect(i, p);
        if (i == selected) image.FillRect(r.left, r.top, r.right, r.bottom, kitcolour::Focus);
        p.Text(image, r.left + 4, r.top + 3, rows[static_cast<size_t>(i)],
               i == selected ? kitcolour::TitleText : kitcolour::Text);
    }
}

// --- shared frame -------------------------------------------------------

TKitPickerBase::TKitPickerBase(const TKitPainter& painter, int32_t controls, std::string caption, std::string ok,
                               std::string cancel)
    : painter_(painter), controls_(controls) {
    // Button 0 must be OK and button 1 cancel, because Common and the Enter handling test those
    // indices.
    panel_.title = std::move(caption);
    buttons_.push_back({{}, OrDefault(ok, "OK")});
    buttons_.push_back({{}, OrDefault(cancel, "キャンセル")});
}

// Width is capped at screenWidth - 8 but never below 160. On an 800-wide screen a 340-wide panel
// starts at x = 230. x and y come back as the client area's top left: kPad inside the left edge,
// below the title.
void TKitPickerBase::PlaceFrame(int32_t screenWidth, int32_t screenHeight, int32_t w, int32_t clientHeight, int32_t& x,
                                int32_t& y) {
    const TKitPainter& p = painter_;
    const int32_t bh = p.Cell() + 12;
    w = std::min(w, std::max(screenWidth - 8, 160));
    const int32_t h = panel_.TitleHeight(p) + kPad + clientHeight + kGap + bh + kPad;
    const int32_t left = (screenWidth - w) / 2, top = std::max(0, (screenHeight - h) / 2);
    panel_.rect = {left, top, left + w, top + h};
    x = left + kPad;
    y = top + panel_.TitleHeight(p) + kPad;
    int32_t bx = left + w - kPad;
    const int32_t by = top + h - kPad - bh;
    // Buttons are placed right to left from the right padding, each at least 80 wide. Cancel
    // therefore sits at the right edge with OK to its left.
    for (size_t i = buttons_.size(); i-- > 0;) {
        const int32_t bw = std::max(80, p.TextWidth(buttons_[i].caption) + 24);
        buttons_[i].rect = {bx - bw, by, bx, by + bh};
        bx -= bw + kGap;
    }
}

// handled starts true and is cleared on each path that leaves the event unused. The colour picker
// reads it to decide whether a Key may still move a slider.
IKitModal::Step TKitPickerBase::Common(const TKitEvent& e, bool& handled) {
    handled = true;
    const int32_t all = controls_ + static_cast<int32_t>(buttons_.size());
    switch (e.kind) {
        // Closing the window cancels, the same as Esc.
        case TKitEvent::Close: result_ = 0; return Step::Done;
        case TKitEvent::Move:
            // Hover is updated but the move is reported as unhandled, so a picker may still use
            // it.
            for (TKitButton& b : buttons_) b.hover = b.rect.Contains(e.x, e.y);
            handled = false;
            return Step::Running;
        case TKitEvent::Down:
            // Only presses with key 0 can press a button. Others are swallowed as handled.
            if (e.key != 0) return Step::Running;
            // A press only marks the button and moves focus to it; the answer waits for the
            // matching release.
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i].rect.Contains(e.x, e.y)) {
                    pressed_ = static_cast<int32_t>(i);
                    buttons_[i].pressed = true;
                    focus_ = controls_ + static_cast<int32_t>(i);
                    return Step::Running;
                }
            handled = false;
            return Step::Running;
        case TKitEvent::Up: {
            // A release with no press in progress is left unhandled. A release of another key
            // while a button is held is swallowed.
            if (e.key != 0 || pressed_ < 0) {
                handled = pressed_ >= 0;
                return Step::Running;
            }
            const size_t i = static_cast<size_t>(pressed_);
            buttons_[i].pressed = false;
            pressed_ = -1;
            // Releasing outside the pressed button drops the press with no answer.
            if (!buttons_[i].rect.Contains(e.x, e.y)) return Step::Running;
            // Index 0 is OK and runs the picker's check. Any other button cancels with result 0.
            if (i == 0) return Accept();
            result_ = 0;
            return Step::Done;
        }
        case TKitEvent::Key:
            switch (e.key) {
                case kitkey::Esc: result_ = 0; return Step::Done;
                // The double modulo keeps Shift+Tab from going negative. With 3 controls and 2
                // buttons (all = 5), Shift+Tab from 0 gives (-1 % 5 + 5) % 5 = 4, the cancel
                // button.
                case kitkey::Tab: focus_ = ((focus_ + (e.shift ? -1 : 1)) % all + all) % all; return Step::Running;
                case kitkey::Enter:
                case kitkey::Space:
                    // Enter or Space on cancel cancels. On OK, or Enter on any control, the
                    // picker's check runs. Space on a control is left to the picker.
                    if (focus_ == controls_ + 1) {
                        result_ = 0;
                        return Step::Done;
                    }
                    if (focus_ == controls_ || e.key == kitkey::Enter) return Accept();
                    break;
                // Arrows a control did not take move the focus, so a game
                // pad's d-pad reaches every control and button.
                case kitkey::Up:
                // Up adds all - 1 instead of subtracting 1, so the sum never goes negative: with
                // all = 5, Up from 0 gives 4.
                case kitkey::Down: focus_ = (focus_ + (e.key == kitkey::Up ? all - 1 : 1)) % all; return Step::Running;
                case kitkey::Left:
                case kitkey::Right:
                    // On a control, Left and Right belong to the control. On the buttons, Left
                    // jumps to OK and Right to cancel.
                    if (focus_ < controls_) break;
                    focus_ = e.key == kitkey::Left ? controls_ : controls_ + 1;
                    return Step::Running;
                default: break;
            }
            break;
        default: break;
    }
    handled = false;
    return Step::Running;
}

// A button is highlighted when focus equals controls_ plus its index.
void TKitPickerBase::DrawFrame(TARGB8888& canvas) const {
    panel_.Draw(canvas, painter_);
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i].Draw(canvas, painter_, focus_ == controls_ + static_cast<int32_t>(i));
}

// --- colour -------------------------------------------------------------

TKitColourPicker::TKitColourPicker(uint32_t colour, const std::string& caption, const TKitPainter& painter)
    : TKitPickerBase(painter, 3, caption, "", "") {
    // Three controls, the red, green and blue sliders, precede the buttons in the focus order.
    const char* names[3] = {"赤", "緑", "青"};
    for (int i = 0; i < 3; ++i) {
        sliders_[i].maximum = 255;
        // Each slider takes one byte: red from bits 16..23, green from 8..15, blue from 0..7. For
        // 0x336699 that gives 51, 102 and 153. The mask drops any bits above 23.
        sliders_[i].position = static_cast<int32_t>(colour >> (16 - 8 * i) & 0xFF);
        names_[i].text = Sj(names[i]);
    }
    // A default layout gives every rectangle a value before the host calls Layout with the real
    // screen size.
    Layout(800, 600);
}

// Rebuilds 0xRRGGBB from the three positions, the reverse of the split in the constructor.
uint32_t TKitColourPicker::Colour() const {
    return static_cast<uint32_t>(sliders_[0].position) << 16 | static_cast<uint32_t>(sliders_[1].position) << 8 |
           static_cast<uint32_t>(sliders_[2].position);
}

void TKitColourPicker::Layout(int32_t screenWidth, int32_t screenHeight) {
    // Each slider row is a cell plus 10 pixels. The client area is three rows, a gap, and a line
    // for the hex text under the swatch.
    const int32_t row = painter_.Cell() + 10;
    int32_t x = 0, y = 0;
    PlaceFrame(screenWidth, screenHeight, 340, 3 * row + kGap + painter_.Cell() + 4, x, y);
    const int32_t right = panel_.rect.right - kPad;
    // The swatch is 72 pixels wide at the right padding and as tall as the three slider rows.
    swatch_ = {right - 72, y, right, y + 3 * row};
    for (int i = 0; i < 3; ++i) {
        names_[i].x = x;
        names_[i].y = y + i * row + (row - painter_.Cell()) / 2;
        const int32_t left = x + painter_.Cell() + 6;
        // Each slider stops short of the swatch by the gap plus room for its value text (one and a
        // half cells and 6 pixels), but is never narrower than 40 pixels.
        sliders_[i].rect = {left, y + i * row, std::max(left + 40, swatch_.left - kGap - 3 * painter_.Cell() / 2 - 6),
                            y + i * row + row - 2};
    }
}

IKitModal::Step TKitColourPicker::Handle(const TKitEvent& e) {
    // A drag is handled before Common sees anything. A release ends it, and each move sets the
    // dragged slider from x, so button hover is not updated mid-drag.
    if (e.kind == TKitEvent::Up && e.key == 0 && dragging_ >= 0) {
        dragging_ = -1;
        return Step::Running;
    }
    if (e.kind == TKitEvent::Move && dragging_ >= 0) {
        sliders_[dragging_].position = sliders_[dragging_].PositionAt(e.x);
        return Step::Running;
    }
    // A press on a slider focuses it, starts a drag and jumps the value to the pressed point.
    if (e.kind == TKitEvent::Down && e.key == 0)
        for (int i = 0; i < 3; ++i)
            if (sliders_[i].rect.Contains(e.x, e.y)) {
                focus_ = dragging_ = i;
                sliders_[i].position = sliders_[i].PositionAt(e.x);
                return Step::Running;
            }
    // The wheel amount in e.key moves the focused slider by that many steps, kept within 0..255.
    // On a button the wheel goes on to Common.
    if (e.kind == TKitEvent::Wheel && focus_ < 3) {
        sliders_[focus_].position = std::clamp(sliders_[focus_].position + e.key, 0, 255);
        return Step::Running;
    }
    bool handled = false;
    const Step s = Common(e, handled);
    // Common runs first, so Tab, Esc, Enter and the buttons win. Only Key events it left unhandled
    // reach the slider keys.
    if (handled || e.kind != TKitEvent::Key) return s;
    // These keys only act while a slider holds focus. PageDown lowers and PageUp raises by 16,
    // both clamped to 0..255.
    if (focus_ < 3) {
        int32_t& v = sliders_[focus_].position;
        switch (e.key) {
            case kitkey::Left: v = std::max(v - 1, 0); return Step::Running;
            case kitkey::Right: v = std::min(v + 1, 255); return Step::Running;
            case kitkey::PageDown: v = std::max(v - 16, 0); return Step::Running;
            case kitkey::PageUp: v = std::min(v + 16, 255); return Step::Running;
            case kitkey::Home: v = 0; return Step::Running;
            case kitkey::End: v = 255; return Step::Running;
            default: break;
        }
    }
    // Keys no one used are dropped while the dialog keeps running.
    return Step::Running;
}

void TKitColourPicker::Draw(TARGB8888& canvas) const {
    DrawFrame(canvas);
    for (int i = 0; i < 3; ++i) {
        names_[i].Draw(canvas, painter_);
        sliders_[i].Draw(canvas, painter_, focus_ == i);
        char v[8];
        // The value is padded to three characters, so the text stays put as it changes.
        std::snprintf(v, sizeof v, "%3d", sliders_[i].position);
        painter_.Text(canvas, sliders_[i].rect.right + 6, names_[i].y, v, kitcolour::Text);
    }
    // OR-ing in full alpha makes the swatch opaque whatever the colour.
    painter_.Box(canvas, swatch_, 0xFF000000u | Colour(), kitcolour::Border);
    char hex[16];
    // Shown as "$" and six lower-case hex digits, such as "$336699" for the example above.
    std::snprintf(hex, sizeof hex, "$%.6x", Colour());
    painter_.Text(canvas, swatch_.left, swatch_.bottom + kGap, hex, kitcolour::Text);
}

// --- files --------------------------------------------------------------

TKitFileDialog::TKitFileDialog(const TFileRequest& request, const std::string& home, const std::string& title,
                               const TKitPainter& painter)
    : TKitPickerBase(painter, 3,
                     ApplyCaption(request.caption.empty() ? Sj(request.save ? "名前を付けて保存" : "ファイルを開く")
                                                          : request.caption,
                                  title),
                     request.save ? Sj("保存(S)") : Sj("開く(O)"), ""),
      request_(request),
      filters_(ParseFileFilter(request.filter)) {
    // One choice item per parsed filter, in the same order. filter_.selected therefore also
    // indexes filters_ when Refresh matches files.
    for (const TFileFilter& f : filters_) filter_.items.push_back(f.description);
    // The request holds the name in Shift-JIS; the field works in UTF-8.
    field_.SetText(SjisToUtf8(request.file));
    // The listing is built for the start folder before the first layout.
    Enter(FileDialogStart(request, home));
    Layout(800, 600);
}

// Every folder change goes through here, so the list and the folder label always match folder_.
void TKitFileDialog::Enter(const std::string& folder) {
    folder_ = folder;
    Refresh();
}

void TKitFileDialog::Refresh() {
    // Folders and files are gathered apart and each sorted by the byte order of their names. The
    // list then holds "..", the folders and the files, in that order.
    entries_.clear();
    std::vector<TEntry> folders, files;
    if (DIR* d = ::opendir(folder_.c_str())) {
        while (const dirent* de = ::readdir(d)) {
            const std::string name = de->d_name;
            // Hidden entries are not listed (a typed name still reaches them).
            if (name.empty() || name[0] == '.') continue;
            // Each entry is checked by its full path. Folders are always listed; files only when
            // they match the current filter.
            if (IsFolderPath(Join(folder_, name))) folders.push_back({name, true});
            else if (MatchFileFilter(name, filters_[static_cast<size_t>(filter_.selected)])) files.push_back({name});
        }
        ::closedir(d);
    }
    auto byName = [](const TEntry& a, const TEntry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The root gets no ".." row, since Parent would return the root itself.
    if (folder_ != "/") entries_.push_back({"..", true});
    entries_.insert(entries_.end(), folders.begin(), folders.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
    // Names Shift-JIS cannot hold are shown as far as it can.
    list_.rows.clear();
    // Folder rows are wrapped in brackets. Row i of the list is entry i of entries_, which keeps
    // the UTF-8 name for opening while the list shows Shift-JIS.
    for (const TEntry& e : entries_) list_.rows.push_back(e.folder ? "[" + Sj(e.name) + "]" : Sj(e.name));
    // Each new listing starts with no selection and the view at the top.
    list_.selected = -1;
    list_.top = 0;
    where_.text = Sj(folder_);
}

void TKitFileDialog::Layout(int32_t screenWidth, int32_t screenHeight) {
    const int32_t line = painter_.Cell() + 6, bh = painter_.Cell() + 12;
    const int32_t rows = std::clamp((screenHeight - 6 * bh - 40) / line, 3, 10);
    int32_t x = 0, y = 0;
    // Client area: the folder line, the list, then the name field and the filter choice, each a
    // button height plus a gap.
    PlaceFrame(screenWidth, screenHeight, 480, painter_.Cell() + 4 + rows * line + 4 + 2 * (bh + kGap), x, y);
    const int32_t right = panel_.rect.right - kPad;
    where_.x = x;
    where_.y = y;
    y += painter_.Cell() + 4;
    list_.rect = {x, y, right, y + rows * line + 4};
    if (list_.selected >= 0) list_.Select(list_.selected, painter_);  // kept in view; none stays none
    y = list_.rect.bottom + kGap;
    field_.rect = {x, y, right, y + bh};
    y += bh + kGap;
    filter_.rect = {x, y, right, y + bh};
}

// Rows outside the listing, including -1 for none, do nothing.
IKitModal::Step TKitFileDialog::Open(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(entries_.size())) return Step::Running;
    const TEntry& e = entries_[static_cast<size_t>(row)];
    if (e.folder) {
        // ".." climbs with Parent. Any other folder row is joined onto the current folder.
        Enter(e.name == ".." ? Parent(folder_) : Join(folder_, e.name));
        return Step::Running;
    }
    // A file row is copied into the field and then goes through Accept, so a clicked file passes
    // the same checks as a typed one.
    field_.SetText(e.name);
    return Accept();
}

IKitModal::Step TKitFileDialog::Accept() {
    const std::string typed = field_.Text();
    // An empty field is not an answer; the dialog keeps running.
    if (typed.empty()) return Step::Running;
    // A typed folder is entered instead.
    std::string path = typed;
    // Backslashes become slashes, so a name typed as "sub\x" resolves like "sub/x". A path
    // starting with "/" is absolute; anything else is taken inside the current folder.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string folder = path[0] == '/' ? path : Join(folder_, path);
    if (IsFolderPath(folder)) {
        // realpath resolves ".", ".." and links, so folder_ stays a plain absolute path. If it
        // fails, the joined path is used as it is. realpath allocates the result with malloc when
        // given nullptr, hence the free.
        char* real = ::realpath(folder.c_str(), nullptr);
        Enter(real ? std::string(real) : folder);
        std::free(real);
        field_.SetText({});
        return Step::Running;
    }
    // CheckFileAnswer fills answer_ and returns a refusal message, or an empty string when the
    // answer stands.
    target_ = FileDialogTarget(request_, folder_, typed);
    refusal_ = CheckFileAnswer(request_, target_, answer_);
    // A refusal leaves result_ at 0 and the dialog open. The host shows Refusal() before carrying
    // on.
    if (!refusal_.empty()) return Step::Refused;
    result_ = 1;
    return Step::Done;
}

IKitModal::Step TKitFileDialog::Handle(const TKitEvent& e) {
    switch (e.kind) {
        case TKitEvent::Down:
            if (e.key != 0) break;
            // A press on a row focuses the list (focus 1). Pressing the already selected row opens
            // it.
            if (const int32_t row = list_.RowAt(e.x, e.y, painter_); row >= 0) {
                focus_ = 1;
                // A second press on the selected row opens it.
                if (row == list_.selected) return Open(row);
                list_.selected = row;
                // Selecting a file row copies its name into the field, so OK accepts it. A folder
                // row leaves the field alone.
                if (!entries_[static_cast<size_t>(row)].folder) field_.SetText(entries_[static_cast<size_t>(row)].name);
                return Step::Running;
            }
            if (field_.rect.Contains(e.x, e.y)) {
                focus_ = 0;
                return Step::Running;
            }
            if (filter_.rect.Contains(e.x, e.y)) {
                focus_ = 2;
                // PressAt returns true when the filter changed. The listing is then rebuilt with
                // the new filter, which also clears the selection.
                if (filter_.PressAt(e.x)) Refresh();
                return Step::Running;
            }
            break;
        case TKitEvent::Wheel: {
            // The wheel scrolls without moving the selection, three rows per step, clamped to [0,
            // rows - shown]. With 25 rows and 10 shown, top stays within 0..15.
            const int32_t most = std::max<int32_t>(0, static_cast<int32_t>(list_.rows.size()) - list_.Shown(painter_));
            list_.top = std::clamp(list_.top - 3 * e.key, 0, most);
            return Step::Running;
        }
        // Typed text always lands in the name field and moves focus there.
        case TKitEvent::Text:
            focus_ = 0;
            field_.Insert(e.text);
            return Step::Running;
        case TKitEvent::Compose:
            // A composition only shows when the field already has focus.
            if (focus_ == 0) field_.SetComposition(e.text);
            return Step::Running;
        case TKitEvent::Key:
            // While a composition is open, keys belong to the IME and are dropped here, so Enter
            // cannot accept half-composed text.
            if (focus_ == 0 && !field_.Composition().empty()) return Step::Running;
            // Enter in the list opens the selected row. With nothing selected it falls back to
            // accepting the field.
            if (focus_ == 1 && e.key == kitkey::Enter) return list_.selected >= 0 ? Open(list_.selected) : Accept();
            if (focus_ == 1 && (e.key == kitkey::Up || e.key == kitkey::Down)) {
                list_.Select(list_.selected + (e.key == kitkey::Up ? -1 : 1), painter_);
                if (list_.selected >= 0 && !entries_[static_cast<size_t>(list_.selected)].folder)
                    field_.SetText(entries_[static_cast<size_t>(list_.selected)].name);
                return Step::Running;
            }
            if (focus_ == 1 && e.key == kitkey::Back) {
                Enter(Parent(folder_));
                return Step::Running;
            }
            if (focus_ == 2 && (e.key == kitkey::Left || e.key == kitkey::Right)) {
                if (filter_.Step(e.key == kitkey::Left ? -1 : 1)) Refresh();
                return Step::Running;
            }
            // The field gets editing keys, leaving Enter, Tab and Esc to Common. Keys the field
            // does not take also fall through.
            if (focus_ == 0 && e.key != kitkey::Enter && e.key != kitkey::Tab && e.key != kitkey::Esc &&
                field_.Key(e.key))
                return Step::Running;
            break;
        default: break;
    }
    // Whatever none of the controls took goes to the shared handling.
    bool handled = false;
    return Common(e, handled);
}

void TKitFileDialog::Draw(TARGB8888& canvas) const {
    DrawFrame(canvas);
    where_.Draw(canvas, painter_);
    list_.Draw(canvas, painter_, focus_ == 1);
    field_.Draw(canvas, painter_, focus_ == 0);
    filter_.Draw(canvas, painter_, focus_ == 2);
}

// --- fonts --------------------------------------------------------------

TKitFontDialog::TKitFontDialog(const TFontRequest& request, std::vector<std::string> families, const std::string& title,
                               const TKitPainter& painter)
    : TKitPickerBase(painter, 4, ApplyCaption(FontDialogTexts(request).caption, title), FontDialogTexts(request).ok,
                     FontDialogTexts(request).cancel) {
    // Font controls in focus order: the family list 0, size 1, bold 2, italic 3; then OK 4 and
    // cancel 5.
    const TFontChoice start = InitialFont(request);
    // The starting face is offered even when the system lacks it (it maps
    // through the engine's own face table).
    if (!start.face.empty() && std::find(families.begin(), families.end(), start.face) == families.end())
        families.insert(families.begin(), start.face);
    list_.rows = std::move(families);
    // One item per size from kFontSizeMin up, so the item index is the size minus kFontSizeMin. A
    // start size of kFontSizeMin + 3 selects item 3.
    for (int32_t s = kFontSizeMin; s <= kFontSizeMax; ++s) size_.items.push_back(std::to_string(s));
    size_.selected = start.size - kFontSizeMin;
    bold_.caption = Sj("太字");
    bold_.checked = start.bold;
    italic_.caption = Sj("斜体");
    italic_.checked = start.italic;
    sizeLabel_.text = Sj("サイズ");
    // Layout comes before the selection because Select needs the list rectangle to keep the row in
    // view. Layout's own Select already moves an unset -1 to row 0 when there are families.
    Layout(800, 600);
    const auto at = std::find(list_.rows.begin(), list_.rows.end(), start.face);
    // A start face not found among the rows, such as an empty one, selects the first family.
    list_.Select(at == list_.rows.end() ? 0 : static_cast<int32_t>(at - list_.rows.begin()), painter_);
}

TFontChoice TKitFontDialog::Choice() const {
    TFontChoice c;
    // With no valid selection the face stays empty, while size and style are still reported.
    if (list_.selected >= 0 && list_.selected < static_cast<int32_t>(list_.rows.size()))
        c.face = list_.rows[static_cast<size_t>(list_.selected)];
    c.size = kFontSizeMin + size_.selected;
    c.bold = bold_.checked;
    c.italic = italic_.checked;
    return c;
}

IKitModal::Step TKitFontDialog::Accept() {
    // With no family selected (an empty list), OK does nothing. result_ becomes 1 only here.
    if (list_.selected < 0) return Step::Running;
    result_ = 1;
    return Step::Done;
}

void TKitFontDialog::Layout(int32_t screenWidth, int32_t screenHeight) {
    const int32_t line = painter_.Cell() + 6, bh = painter_.Cell() + 12;
    // One button height fewer is held back than in the file dialog, because only one row of
    // controls sits under the list.
    const int32_t rows = std::clamp((screenHeight - 5 * bh - 40) / line, 3, 10);
    int32_t x = 0, y = 0;
    PlaceFrame(screenWidth, screenHeight, 420, rows * line + 4 + kGap + bh, x, y);
    const int32_t right = panel_.rect.right - kPad;
    list_.rect = {x, y, right, y + rows * line + 4};
    // Re-selecting after every layout keeps the selected family in view at the new height. On an
    // empty list the selection stays -1; otherwise an unset -1 becomes row 0.
    list_.Select(list_.selected, painter_);
    y = list_.rect.bottom + kGap;
    sizeLabel_.x = x;
    sizeLabel_.y = y + (bh - painter_.Cell()) / 2;
    // The size choice starts just after its label and is 90 wide. The bold and italic checks
    // follow, 80 wide each.
    const int32_t sx = x + painter_.TextWidth(sizeLabel_.text) + 6;
    size_.rect = {sx, y, sx + 90, y + bh};
    bold_.rect = {size_.rect.right + 16, y, size_.rect.right + 16 + 80, y + bh};
    italic_.rect = {bold_.rect.right + 8, y, bold_.rect.right + 8 + 80, y + bh};
}

IKitModal::Step TKitFontDialog::Handle(const TKitEvent& e) {
    switch (e.kind) {
        case TKitEvent::Down:
            if (e.key != 0) break;
            if (const int32_t row = list_.RowAt(e.x, e.y, painter_); row >= 0) {
                focus_ = 0;
                // A second press on the selected family accepts the dialog, like a double click.
                if (row == list_.selected) return Accept();
                list_.selected = row;
                return Step::Running;
            }
            if (size_.rect.Contains(e.x, e.y)) {
                focus_ = 1;
                size_.PressAt(e.x);
                return Step::Running;
            }
            if (bold_.rect.Contains(e.x, e.y) || italic_.rect.Contains(e.x, e.y)) {
                // A press toggles the check it hit and moves focus to it.
                TKitCheck& c = bold_.rect.Contains(e.x, e.y) ? bold_ : italic_;
                focus_ = &c == &bold_ ? 2 : 3;
                c.checked = !c.checked;
                return Step::Running;
            }
            break;
        // The wheel moves the selection by e.key rows, a positive value moving up the list, with
        // Select clamping and scrolling.
        case TKitEvent::Wheel: list_.Select(list_.selected - e.key, painter_); return Step::Running;
        case TKitEvent::Key:
            if (focus_ == 0 && (e.key == kitkey::Up || e.key == kitkey::Down)) {
                list_.Select(list_.selected + (e.key == kitkey::Up ? -1 : 1), painter_);
                return Step::Running;
            }
            if (focus_ == 0 && e.key == kitkey::Right) {  // on to the size (a pad has no Tab)
                focus_ = 1;
                return Step::Running;
            }
            if (focus_ == 1 && (e.key == kitkey::Left || e.key == kitkey::Right || e.key == kitkey::PageUp ||
                                e.key == kitkey::PageDown)) {
                // Left and Right change the size by 1; PageUp and PageDown change it by 10.
                const int32_t by = e.key == kitkey::Left     ? -1
                                   : e.key == kitkey::Right  ? 1
                                   : e.key == kitkey::PageUp ? 10
                                                             : -10;
                size_.Step(by);
                return Step::Running;
            }
            // Space toggles the focused check. Enter is left to Common and accepts.
            if ((focus_ == 2 || focus_ == 3) && e.key == kitkey::Space) {
                TKitCheck& c = focus_ == 2 ? bold_ : italic_;
                c.checked = !c.checked;
                return Step::Running;
            }
            break;
        default: break;
    }
    bool handled = false;
    return Common(e, handled);
}

void TKitFontDialog::Draw(TARGB8888& canvas) const {
    DrawFrame(canvas);
    list_.Draw(canvas, painter_, focus_ == 0);
    sizeLabel_.Draw(canvas, painter_);
    size_.Draw(canvas, painter_, focus_ == 1);
    bold_.Draw(canvas, painter_, focus_ == 2);
    italic_.Draw(canvas, painter_, focus_ == 3);
}

}  // namespace zel
