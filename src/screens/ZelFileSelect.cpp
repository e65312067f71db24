/*
 * Runs the save and load screen. Open reads a layout from the game's file-select folder, asks the
 * host to make its buttons and pictures, and fills each slot button from the save file's header.
 * Each frame, Update counts down a mute time, passes the pointer to the entries and hands a
 * released click to OnClick. OnClick selects, saves, loads, deletes, swaps or pages, and Finish or
 * a cancel stores the result. The shared state is the page, the selected file name and number, a
 * per-page cache of slot headers, and the cached newest save. Every change of that state goes
 * through Rebuild, which refreshes every entry from it.
 */
#include "screens/ZelFileSelect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Lib.h"
#include "records/SaveFiles.h"
#include "records/ZelSaveData.h"
#include "screens/LayoutText.h"

namespace zel {

namespace {

// Prefix for the layout file names and for every entry's picture files.
constexpr const char* kFolder = "System\\FileSelect\\";
constexpr const char* kQuickLayout = "System\\QuickSaveLoad\\Layout.dat";
// Cap on buttoncount and imagecount, so a huge layout value cannot make the host build millions of
// entries.
constexpr int64_t kMaxEntries = 1024;

// Trims blanks and parses decimal or hex, with 0 as the fallback passed in. The result is clamped
// into int32, so a value such as 5000000000 becomes INT32_MAX instead of wrapping.
int32_t Number(std::string_view s) {
    return static_cast<int32_t>(std::clamp<int64_t>(ParseDecimalOrHex(TrimBlanks(s), 0), INT32_MIN, INT32_MAX));
}

// A layout value split at commas, at least four fields.
std::vector<std::string> Fields(const TLayoutText& l, const std::string& key) {
    // Padding to four fields lets callers index [0] to [3] without checks; fields the layout lacks
    // are empty strings.
    std::vector<std::string> f = SplitFields(",", l.Get(key));
    if (f.size() < 4) f.resize(4);
    return f;
}

std::string Two(int32_t v) {
    char b[16];
    // Keeps only the last two digits, zero-padded: year 2024 gives "24" and month 7 gives "07".
    std::snprintf(b, sizeof b, "%02d", static_cast<int>(v % 100));
    return b;
}

}  // namespace

TSaveDate SaveDateOf(double days) {
    TSaveDate d;
    // Far outside any real save time (or not a number): the epoch.
    if (!std::isfinite(days) || days < 0 || days > 3.0e6) return d;
    // Whole milliseconds, then the second the time falls in.
    const int64_t total = std::llround(days * 86400000.0) / 1000;
    // Days is not negative here, so both parts are not negative and secs stays below 86400.
    const int64_t whole = total / 86400, secs = total % 86400;
    using namespace std::chrono;
    // The chrono civil calendar handles month lengths and leap years for the day count.
    const year_month_day ymd{sys_days{year{1899} / December / 30} + std::chrono::days{whole}};
    d.year = static_cast<int>(ymd.year());
    d.month = static_cast<int32_t>(static_cast<unsigned>(ymd.month()));
    d.day = static_cast<int32_t>(static_cast<unsigned>(ymd.day()));
    d.hour = static_cast<int32_t>(secs / 3600);
    d.minute = static_cast<int32_t>(secs / 60 % 60);
    d.second = static_cast<int32_t>(secs % 60);
    return d;
}

// Copies the template and replaces placeholders wherever they start. %%%no is the slot number plus
// one, so slot 0 shows as 1. The date, time, name and text placeholders are filled only with a
// summary; without one they are copied as written. Unknown % sequences are also copied unchanged.
std::string FillSlotTemplate(const std::string& tmpl, int32_t number, const TSaveSummary* summary) {
    const TSaveDate d = summary ? SaveDateOf(summary->time) : TSaveDate{};
    std::string out;
    const std::string_view t = tmpl;
    for (size_t i = 0; i < t.size();) {
        const std::string_view rest = t.substr(i);
        auto take = [&](std::string_view key, const std::string& value) {
            if (!EqualsNoCase(rest.substr(0, key.size()), key)) return false;  // placeholders in any case
            out += value;
            i += key.size();
            return true;
        };
        // Widened to int64, so number INT32_MAX does not overflow when one is added.
        if (take("%%%no", std::to_string(int64_t{number} + 1))) continue;
        if (summary) {
            if (take("%%%yy", Two(d.year)) || take("%%%4y", std::to_string(d.year)) || take("%%%mm", Two(d.month)) ||
                take("%%%dd", Two(d.day)) || take("%%%hh", Two(d.hour)) || take("%%%nn", Two(d.minute)) ||
                take("%%%ss", Two(d.second)))
                continue;
            // Unlike the other placeholders, %%%name is matched case-sensitively. The digit after
            // it, 0 to 3, picks one of the four saved names.
            if (rest.size() >= 8 && rest.substr(0, 7) == "%%%name" && rest[7] >= '0' && rest[7] <= '3') {
                out += summary->names[rest[7] - '0'];
                i += 8;
                continue;
            }
            if (take("%%%text", summary->text)) continue;
        }
        // A whole character, so that a trail byte is never taken for '%'.
        const size_t n = IsLeadByte(t[i]) && i + 1 < t.size() ? 2 : 1;
        out.append(t.substr(i, n));
        i += n;
    }
    return out;
}

// Picks the first slot with no file. When every slot has a file, it picks the one with the oldest
// readable time. For example, with count 3 and times 5, 2, 2, slot 1 wins, because the strict <
// keeps the lower number on ties. When no time is readable it picks slot 0, and when count is 0 or
// less it gives -1.
int32_t ChooseQuickSaveSlot(int32_t count, const std::function<bool(int32_t)>& exists,
                            const std::function<std::optional<double>(int32_t)>& time) {
    if (count <= 0) return -1;
    for (int32_t n = 0; n < count; ++n)
        if (!exists(n)) return n;
    int32_t best = -1;
    double oldest = 0;
    for (int32_t n = 0; n < count; ++n) {
        const std::optional<double> t = time(n);
        // Unreadable and NaN times are skipped, because a NaN would fail every comparison.
        if (!t || std::isnan(*t)) continue;
        if (best < 0 || *t < oldest) {
            best = n;
            oldest = *t;
        }
    }
    return best < 0 ? 0 : best;
}

TZelFileselect::TZelFileselect(IFileSelectHost& host) : host_(host) {}
TZelFileselect::~TZelFileselect() = default;

// The number is not padded: 12 gives "SaveData12.svd".
std::string TZelFileselect::SlotName(int32_t number) { return "SaveData" + std::to_string(number) + ".svd"; }
std::string TZelFileselect::QuickSaveSlotName(int32_t n) { return "QuickSaveData" + std::to_string(n) + ".svd"; }

bool TZelFileselect::FileExists(const std::string& name) const { return SaveFileExists(host_.SaveFolder(), name); }

// Gives nullopt for a missing or unreadable file. Each header actually read bumps headerReads_, so
// callers can count file reads. A thumbnail that cannot be taken is cleared rather than left
// holding older pixels.
std::optional<TSaveSummary> TZelFileselect::ReadSummary(const std::string& name, TARGB8888* thumbnail) const {
    if (!FileExists(name)) return std::nullopt;
    ++headerReads_;
    TZelSaveData d(host_.RecordKey());
    const std::optional<std::string> path = SaveFilePath(host_.SaveFolder(), name);
    if (!path || !d.ReadFile(*path, thumbnail != nullptr, false)) return std::nullopt;
    TSaveSummary s;
    s.time = d.SaveTime();
    for (int i = 0; i < 4; ++i) s.names[i] = d.Name(i);
    s.text = d.Text();
    if (thumbnail && !d.Thumbnail(*thumbnail)) thumbnail->Clear();
    return s;
}

// Uses the host's layout name when that file exists, else the default for the mode. When the
// resulting path matches the one already loaded, ignoring case, the built entries are kept.
// Otherwise Close drops everything before parsing, and an unreadable file leaves the screen with
// no entries.
void TZelFileselect::LoadLayout(bool save) {
    const std::string name = host_.LayoutName(save);
    std::string path = kFolder + name;
    if (name.empty() || !host_.GameFileExists(path))
        path = std::string(kFolder) + (save ? "SaveLayout.dat" : "LoadLayout.dat");
    if (!loaded_.empty() && EqualsNoCase(path, loaded_)) return;
    Close();
    loaded_ = path;
    if (const std::optional<std::string> text = host_.ReadGameFile(path)) Parse(*text);
}

void TZelFileselect::Parse(const std::string& text) {
    const TLayoutText l = ReadLayoutText(text);
    layoutKind_ = Number(l.Get("mode"));
    // Slots per page stay within 0..kMaxSlots, because the slot table and slot numbers are sized
    // from this value.
    slots_ = std::clamp(Number(l.Get("pagedatacount")), 0, kMaxSlots);
    blend_ = static_cast<uint32_t>(ParseDecimalOrHex(l.Get("blendcolor"), 0));
    // Negative mute times become 0, so Update's countdown never starts below zero.
    beginMute_ = std::max(0, Number(l.Get("beginmutetime")));
    clickMute_ = std::max(0, Number(l.Get("clickmutetime")));
    endMute_ = std::max(0, Number(l.Get("endmutetime")));
    existsText_ = l.Get("fileexiststext");
    selectText_ = l.Get("fileselecttext");
    emptyExistsText_ = l.Get("fileemptyexiststext");
    emptySelectText_ = l.Get("fileemptyselecttext");
    noDataFile_ = l.Get("nodata");
    // Builds one entry from two picture files, a position x, y, z, a hit rectangle and, for
    // buttons only, a text rectangle. An empty file name stays empty instead of becoming the bare
    // folder.
    auto make = [&](const std::string& k, bool withText) {
        const std::vector<std::string> files = Fields(l, k + "filename");
        const std::vector<std::string> pos = Fields(l, k + "position");
        const std::vector<std::string> hit = Fields(l, k + "hitsize");
        const std::vector<std::string> ta = Fields(l, k + "textsize");
        const TRect r{Number(hit[0]), Number(hit[1]), Number(hit[2]), Number(hit[3])};
        TRect tr;
        if (withText) tr = {Number(ta[0]), Number(ta[1]), Number(ta[2]), Number(ta[3])};
        return host_.MakeEntry(files[0].empty() ? std::string() : kFolder + files[0],
                               files[1].empty() ? std::string() : kFolder + files[1], Number(pos[0]), Number(pos[1]),
                               Number(pos[2]), r, tr);
    };
    const int64_t buttons = std::clamp<int64_t>(Number(l.Get("buttoncount")), 0, kMaxEntries);
    const int64_t images = std::clamp<int64_t>(Number(l.Get("imagecount")), 0, kMaxEntries);
    for (int64_t i = 0; i < buttons; ++i) {
        const std::string k = "btn[" + std::to_string(i) + "].";
        // Actions are cut to 63 bytes. An entry the host could not make is dropped, so buttons_
        // positions need not match the btn[N] numbers.
        TEntry e{CutToBytes(l.Get(k + "action"), 63), make(k, true)};
        if (e.entry) buttons_.push_back(std::move(e));
    }
    for (int64_t i = 0; i < images; ++i) {
        const std::string k = "img[" + std::to_string(i) + "].";
        TEntry e{CutToBytes(l.Get(k + "action"), 63), make(k, false)};
        if (e.entry) images_.push_back(std::move(e));
    }
    // The newest-save marker exists only when the layout names its picture.
    if (!l.Get("newimg.filename").empty()) marker_ = make("newimg.", false);
    if (!noDataFile_.empty()) {
        noData_ = std::make_unique<TARGB8888>();
        // If the picture fails to load it is dropped, so slots without a thumbnail show nothing.
        if (!host_.LoadPicture(std::string("system\\fileselect\\") + noDataFile_, *noData_)) noData_.reset();
    }
}

// Accepts only "dataN" with N written canonically: "data03" or "data+3" fail the to_string check.
// N must also be below both slots_ and 16, so with 20 slots "data17" maps to no slot.
int32_t TZelFileselect::DataIndex(const std::string& action) const {
    if (action.size() < 5 || action.compare(0, 4, "data") != 0) return -1;
    const int32_t j = Number(std::string_view(action).substr(4));
    // Only the slots the page has: "data" beyond them is no slot at all.
    return j >= 0 && j < std::min(slots_, 16) && std::to_string(j) == action.substr(4) ? j : -1;
}

// Same canonical check as DataIndex, for "pageN" below kPages.
int32_t TZelFileselect::PageIndex(const std::string& action) const {
    if (action.size() < 5 || action.compare(0, 4, "page") != 0) return -1;
    const int32_t j = Number(std::string_view(action).substr(4));
    return j >= 0 && j < kPages && std::to_string(j) == action.substr(4) ? j : -1;
}

// Unchecked: j must be below slots_, the size Rebuild gives table_.
TZelFileselect::TSlot& TZelFileselect::Slot(int32_t j) { return table_[static_cast<size_t>(j)]; }

// Reads a slot's header and thumbnail once, then serves them from the cache until Rebuild clears
// table_. An empty thumbnail is freed so the no-data picture is used. The result is null for a
// missing or unreadable file.
const TZelFileselect::TSlot* TZelFileselect::ReadSlot(TSlot& s) {
    if (!s.read) {
        s.read = true;
        s.thumbnail = std::make_unique<TARGB8888>();
        const std::optional<TSaveSummary> sum = ReadSummary(s.name, s.thumbnail.get());
        s.ok = sum.has_value();
        if (sum) s.summary = *sum;
        if (s.thumbnail->Empty()) s.thumbnail.reset();
    }
    return s.ok ? &s : nullptr;
}

// Scans every slot on every page and keeps the latest time, with equal times going to the higher
// number. The name is cached in newest_ until a save, delete or swap resets it. It is an empty
// string when no save is readable.
const std::string& TZelFileselect::NewestSave() {
    if (!newest_) {
        newest_ = std::string();
        double best = 0;
        bool any = false;
        for (int32_t n = 0; n < kPages * slots_; ++n) {
            const std::optional<TSaveSummary> s = ReadSummary(SlotName(n), nullptr);
            if (!s || std::isnan(s->time)) continue;
            if (!any || s->time >= best) {  // equal times: the higher number
                any = true;
                best = s->time;
                *newest_ = SlotName(n);
            }
        }
    }
    return *newest_;
}

// Hides the entry and clears its text, then refills it. The slot button uses its table entry, and
// the select button uses the selection's own slot and number. The template is one of four, chosen
// by button kind and by whether the header read worked.
void TZelFileselect::FillButton(IFileEntry& e, bool selectButton, int32_t j, const std::string& label) {
    e.SetVisible(false);
    e.SetText({});
    TSlot* slot = selectButton ? &selectedSlot_ : &Slot(j);
    const int32_t number = selectButton ? selectedNumber_ : page_ * slots_ + j;
    e.SetChecked(!selected_.empty() && slot->name == selected_);
    const TSlot* s = ReadSlot(*slot);
    const std::string& tmpl =
        s ? (selectButton ? selectText_ : existsText_) : (selectButton ? emptySelectText_ : emptyExistsText_);
    e.SetText(FillSlotTemplate(tmpl, number, s ? &s->summary : nullptr));
    e.SetVisible(true);
    e.SetState(label);
}

// While busy_ is set, OnClick ignores clicks. The table is rebuilt for the current page, so its
// headers are read again. The selection's slot keeps its cached header while the selected name is
// unchanged.
void TZelFileselect::Rebuild(const std::string& label) {
    busy_ = true;
    table_.clear();
    table_.resize(static_cast<size_t>(slots_));
    for (int32_t j = 0; j < slots_; ++j) Slot(j).name = SlotName(page_ * slots_ + j);
    if (selectedSlot_.name != selected_) {
        selectedSlot_ = TSlot{};
        selectedSlot_.name = selected_;
    }
    // The marker is hidden first, so it shows only if a slot on this page is the newest save.
    if (marker_) marker_->SetVisible(false);
    const bool selFile = FileExists(selected_);
    for (TEntry& b : buttons_) {
        IFileEntry& e = *b.entry;
        const std::string& a = b.action;
        // Every button that is not locked plays the state label.
        bool locked = false;
        // The current page's button is locked, and every other page button is unlocked.
        if (const int32_t p = PageIndex(a); p >= 0) {
            e.SetLocked(locked = p == page_);
        } else if (const int32_t j = DataIndex(a); j >= 0) {
            FillButton(e, false, j, label);
            if (marker_ && !NewestSave().empty() && Slot(j).name == NewestSave()) {
                // Places the marker 100 above the button in z, capped at INT32_MAX.
                marker_->MoveTo(e.X(), e.Y(), static_cast<int32_t>(std::min<int64_t>(int64_t{e.Z()} + 100, INT32_MAX)));
                marker_->SetVisible(true);
            }
            continue;
        } else if (a == "open") {
            // Saving needs a selection, even an empty slot. Loading needs the selected file to
            // exist.
            e.SetLocked(locked = save_ ? selected_.empty() : !selFile);
        } else if (a == "delete") {
            e.SetLocked(locked = !selFile);
        } else if (a == "selectcancel") {
            e.SetLocked(locked = selected_.empty());
        } else if (a == "select") {
            if (selected_.empty()) e.SetVisible(false);
            else FillButton(e, true, -1, label);
            continue;
        } else if (a == "quicksave") {
            // Locked when the host offers no quick-save slots.
            e.SetLocked(locked = host_.QuickSaveCount() <= 0);
        } else if (a == "quickload") {
            // Never locked: with no quick save the list has nothing to pick,
            // and the click clears the selection.
            e.SetLocked(locked = false);
        } else if (a != "cancel") {
            continue;
        }
        // Locked buttons keep the look SetLocked gave them.
        if (!locked) e.SetState(label);
    }
    // Slot images show the slot's thumbnail, or the no-data picture when there is none. The select
    // image is shown only with a selection; the comma expression reads its slot and yields true.
    for (TEntry& i : images_) {
        const std::string& a = i.action;
        const TSlot* s = nullptr;
        bool show = true;
        if (const int32_t j = DataIndex(a); j >= 0) s = ReadSlot(Slot(j));
        else if (a == "select") show = !selected_.empty() && ((s = ReadSlot(selectedSlot_)), true);
        else continue;
        i.entry->SetPicture(s && s->thumbnail ? s->thumbnail.get() : noData_.get());
        i.entry->SetVisible(show);
    }
    busy_ = false;
}

// The layout is loaded before save_ is set, so the path depends only on the argument. The page
// kept from the last open is clamped, and the selection and cached newest save are cleared. Input
// then waits for the begin mute time.
void TZelFileselect::Open(bool save) {
    LoadLayout(save);
    save_ = save;
    backdrop_ = CaptureBackdrop([this](TARGB8888& into) { return host_.CaptureScreen(into); }, blend_);
    drawnSerial_ = -1;
    result_ = 0;
    resultFile_.clear();
    resultLabel_.clear();
    selected_.clear();
    selectedNumber_ = -1;
    newest_.reset();
    page_ = std::clamp(page_, 0, kPages - 1);
    for (TEntry& b : buttons_) {
        b.entry->Reset();
        b.entry->SetLocked(false);
        b.entry->SetChecked(false);
    }
    for (TEntry& i : images_) {
        i.entry->Reset();
        i.entry->SetState("*Enable");
    }
    open_ = true;
    Rebuild("*Enable");
    mute_ = beginMute_;
}

// Clearing loaded_ makes the next LoadLayout parse the file again.
void TZelFileselect::Close() {
    buttons_.clear();
    images_.clear();
    marker_.reset();
    backdrop_.reset();
    noData_.reset();
    table_.clear();
    selectedSlot_ = TSlot{};
    loaded_.clear();
    open_ = false;
    slots_ = 0;
    layoutKind_ = 0;
    existsText_.clear();
    selectText_.clear();
    emptyExistsText_.clear();
    emptySelectText_.clear();
    noDataFile_.clear();
    blend_ = 0;
    beginMute_ = clickMute_ = endMute_ = mute_ = 0;
}

void TZelFileselect::ClearSelection() {
    selected_.clear();
    selectedNumber_ = -1;
}

void TZelFileselect::Error(const std::string& key) { host_.Message(host_.MessageText(key)); }

// With mute set, Update returns the result only after the click mute time has run out.
void TZelFileselect::Finish(const std::string& file, const std::string& label, bool mute) {
    resultFile_ = file;
    resultLabel_ = label;
    result_ = 1;
    if (mute) mute_ = clickMute_;
}

// Without a selection, shows an error. An existing file is overwritten only after the player
// confirms. A save sets the newest name to the selected file, so no rescan is needed for the
// marker.
void TZelFileselect::DoSave() {
    if (selected_.empty()) {
        Error("NOSELECT_Text");
        ClearSelection();
        Rebuild("*Continue");
        return;
    }
    if (FileExists(selected_) && !host_.Confirm(host_.MessageText("OVERSAVE_Text"), host_.MessageText("OVERSAVE_Yes"),
                                                host_.MessageText("OVERSAVE_No"))) {
        ClearSelection();
        Rebuild("*Continue");
        return;
    }
    newest_ = selected_;
    Finish(selected_, "*OnSave");
}

// Without a selection, shows only an error and keeps the screen as it is. A vanished file gives an
// error and clears the selection.
void TZelFileselect::DoLoad() {
    if (selected_.empty()) {
        Error("NOSELECT_Text");
        return;
    }
    if (FileExists(selected_)) {
        Finish(selected_, "*OnLoad");
        return;
    }
    Error("NOFILEOPEN_Text");
    ClearSelection();
    Rebuild("*Continue");
}

void TZelFileselect::Confirmed() {
    if (save_) DoSave();
    else DoLoad();
}

// The cached newest name is dropped only when it was the selected file, so the next Rebuild scans
// again. In every case the selection is cleared and the screen refreshed.
void TZelFileselect::DoDelete() {
    if (selected_.empty()) {
        Error("NOSELECT_Text");
    } else if (FileExists(selected_)) {
        if (host_.Confirm(host_.MessageText("DELETE_Text"), host_.MessageText("DELETE_Yes"),
                          host_.MessageText("DELETE_No"))) {
            if (!DeleteSaveFile(host_.SaveFolder(), selected_)) Error("DeleteSaveFileError");
            if (newest_ && *newest_ == selected_) newest_.reset();
        }
    } else {
        Error("NOFILEDELETE_Text");
    }
    ClearSelection();
    Rebuild("*Continue");
}

// Swapping a slot with itself does nothing. Otherwise the times have moved between slots, so the
// newest name is dropped. The selection's cached header is also cleared, so it is read again.
void TZelFileselect::DoSwap(int32_t target) {
    const std::string other = SlotName(target);
    if (other != selected_) {
        TSwapStep failed = TSwapStep::None;
        if (!SwapSaveFiles(host_.SaveFolder(), selected_, other, nullptr, &failed)) {
            // The step that failed, then the swap.
            Error(failed == TSwapStep::Remove ? "DeleteSaveFileError"
                  : failed == TSwapStep::Read ? "ReadSaveFileError"
                                              : "WriteSaveFileError");
            Error("SwapSaveFileError");
        }
        newest_.reset();
    }
    ClearSelection();
    selectedSlot_ = TSlot{};
    Rebuild("*Continue");
}

void TZelFileselect::OnClick(size_t i) {
    // Ignored during Rebuild, on a locked button, and once a result is waiting out its mute.
    if (busy_ || i >= buttons_.size() || buttons_[i].entry->Locked() || result_ != 0) return;
    const std::string action = buttons_[i].action;
    IFileEntry& e = *buttons_[i].entry;
    // A first slot click selects. Clicking the checked slot again confirms the save or load.
    // Another slot moves the selection, or swaps the files when SwapLayout() is true.
    if (const int32_t j = DataIndex(action); j >= 0) {
        const int32_t number = page_ * slots_ + j;
        if (selected_.empty()) {
            selected_ = SlotName(number);
            selectedNumber_ = number;
            Rebuild("*Continue");
        } else if (e.Checked()) {
            Confirmed();
        } else if (!SwapLayout()) {
            selected_ = SlotName(number);
            selectedNumber_ = number;
            Rebuild("*Continue");
        } else {
            DoSwap(number);
        }
    } else if (const int32_t p = PageIndex(action); p >= 0) {
        page_ = p;
        // The selection survives a page change only when swapping, so files can be swapped across
        // pages.
        if (!SwapLayout()) ClearSelection();
        Rebuild("*Continue");
    } else if (action == "open") {
        Confirmed();
    } else if (action == "delete") {
        DoDelete();
    } else if (action == "selectcancel") {
        ClearSelection();
        Rebuild("*Continue");
    } else if (action == "cancel") {
        // The result takes effect only after the click mute time.
        result_ = -1;
        mute_ = clickMute_;
    } else if (action == "quicksave") {
        const std::string name = QuickSaveName();
        if (!name.empty()) Finish(name, "*OnQuickSave", false);  // the quick ones wait for no click mute
    } else if (action == "quickload") {
        const std::string name = QuickLoadChoice();
        if (!name.empty()) {
            Finish(name, "*OnQuickLoad", false);
        } else {
            ClearSelection();
            Rebuild("*Continue");
        }
    }
}

std::string TZelFileselect::QuickSaveName() const {
    const int32_t n = ChooseQuickSaveSlot(
        host_.QuickSaveCount(), [this](int32_t k) { return FileExists(QuickSaveSlotName(k)); },
        [this](int32_t k) -> std::optional<double> {
            const std::optional<TSaveSummary> s = ReadSummary(QuickSaveSlotName(k), nullptr);
            if (!s) return std::nullopt;
            return s->time;
        });
    return n < 0 ? std::string() : QuickSaveSlotName(n);
}

// Offers every quick slot in a list from the quick layout, with missing files as disabled lines.
// The count is capped at 1024. The result is empty when the player cancels or picks a disabled or
// out-of-range line.
std::string TZelFileselect::QuickLoadChoice() {
    const std::optional<std::string> text = host_.ReadGameFile(kQuickLayout);
    // This list's texts are shown as written (the screens' layouts read
    // their values lower-cased, this one does not).
    const TNameValueText l(text ? *text : std::string());
    auto get = [&l](std::string_view key) {
        std::string v = l.Get(key);
        // Values are trimmed of spaces and tabs only; an all-blank value becomes empty.
        const size_t a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
    };
    const int32_t count = std::max(0, std::min(host_.QuickSaveCount(), 1024));
    TListRequest list;
    list.caption = get("formcaption");
    if (list.caption.empty()) list.caption = Sj("クイックロード");
    list.ok = get("okbutton");
    list.cancel = get("cancelbutton");
    for (int32_t n = 0; n < count; ++n) {
        const std::optional<TSaveSummary> s = ReadSummary(QuickSaveSlotName(n), nullptr);
        list.lines.push_back(FillSlotTemplate(s ? get("fileexiststext") : get("fileemptytext"), n, s ? &*s : nullptr));
        list.enabled.push_back(s.has_value());
    }
    const int32_t chosen = host_.ChooseFromList(list);
    if (chosen < 0 || chosen >= count || !list.enabled[static_cast<size_t>(chosen)]) return {};
    return QuickSaveSlotName(chosen);
}

// The mute counts down even while closed. While it runs, input is ignored, but entries keep
// animating. Once it reaches 0, a waiting result is returned on every call until Open clears it;
// otherwise the result is 0.
int32_t TZelFileselect::Update(int32_t elapsedMs) {
    const int32_t ms = std::max(0, elapsedMs);
    mute_ = std::max(0, mute_ - ms);
    if (!open_) return 0;
    if (mute_ == 0 && result_ != 0) return result_;
    if (mute_ == 0) {
        const TMenuInput in = host_.Input();
        for (TEntry& b : buttons_) b.entry->Hover(in.x, in.y);
        for (TEntry& i : images_) i.entry->Hover(in.x, in.y);
        if (in.leftReleased) {
            for (size_t i = 0; i < buttons_.size(); ++i) {
                IFileEntry& e = *buttons_[i].entry;
                // Only the first visible, unlocked button that takes the click acts, so one click
                // runs at most one action.
                if (e.Visible() && !e.Locked() && e.Click(in.x, in.y)) {
                    OnClick(i);
                    break;
                }
            }
        } else if (in.cancel) {
            // The first cancel drops the selection; a cancel with nothing selected hides the
            // entries and leaves after the end mute time.
            if (!selected_.empty()) {
                ClearSelection();
                Rebuild("*Continue");
            } else {
                result_ = -1;
                for (TEntry& b : buttons_) b.entry->Hide();
                for (TEntry& i : images_) i.entry->Hide();
                mute_ = endMute_;
            }
        }
    }
    for (TEntry& b : buttons_) b.entry->Advance(ms);
    for (TEntry& i : images_) i.entry->Advance(ms);
    if (marker_) marker_->Advance(ms);
    return 0;
}

void TZelFileselect::Draw() {
    if (!open_) return;
    TARGB8888* t = host_.DrawTarget();
    if (!t) return;
    // The entries are cells of every frame; the backdrop stays in the target
    // until the target or the backdrop is new, so a still screen redraws and
    // sends nothing.
    const bool redraw = backdrop_ && t->ContentSerial() != drawnSerial_;
    if (redraw) backdrop_->Draw(*t, 0, 0, 0, 0, backdrop_->Width(), backdrop_->Height());
    for (const TEntry& b : buttons_)
        if (b.entry->Visible()) b.entry->Draw(*t);
    for (const TEntry& i : images_)
        if (i.entry->Visible()) i.entry->Draw(*t);
    if (marker_ && marker_->Visible()) marker_->Draw(*t);
    // The host learns whether the whole target was redrawn, or only the entries changed.
    host_.ShowDrawn(redraw);
    if (redraw) drawnSerial_ = t->ContentSerial();
}

}  // namespace zel
