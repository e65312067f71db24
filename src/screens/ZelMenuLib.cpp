/*
 * Loads, runs and draws the system menu. LoadLayout picks the layout file and parses it into
 * buttons and images made by the host. OpenMenu captures the backdrop, resets every entry and
 * computes its lock. Update counts down the mute time, reads input and routes clicks to OnClick,
 * which sets the result code; that code is returned only once the mute reaches zero. Draw repaints
 * the backdrop only when the target has changed since it last went in, and Close drops the
 * backdrop but keeps the parsed layout.
 */
#include "screens/ZelMenuLib.h"

#include <algorithm>
#include <charconv>

#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Lib.h"
#include "screens/LayoutText.h"

namespace zel {

namespace {

// Prefix of the layout file and of every entry picture path; game paths use backslashes.
constexpr const char* kMenuFolder = "System\\Menu\\";
// More entries than any menu has; a count beyond it is refused as absurd.
constexpr int64_t kMaxEntries = 1024;

int64_t ParseNumber(std::string_view s) { return ParseDecimalOrHex(s, 0); }

// Saturates instead of wrapping: 5000000000 becomes INT32_MAX and -5000000000 becomes INT32_MIN.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Pads to at least eight fields, so hit[3] or files[1] on a short layout value reads an empty
// string instead of indexing past the end; longer lists are kept whole.
std::vector<std::string> Fields(std::string_view value) {
    std::vector<std::string> f = SplitFields(",", value);
    if (f.size() < 8) f.resize(8);
    return f;
}

// The text before the first colon, lower-cased: "Script:Start" gives "script". With no colon, find
// returns npos and the whole action is used.
std::string Word(const std::string& action) {
    const size_t colon = action.find(':');
    return AsciiLower(action.substr(0, colon));
}

}  // namespace

// Returns null when capture fails or yields an empty picture. opaque sets the alpha byte of every
// pixel to 0xFF, and it runs again after the blend so the result stays opaque whatever alpha the
// fill writes.
std::unique_ptr<TARGB8888> CaptureBackdrop(const std::function<bool(TARGB8888&)>& capture, uint32_t blend) {
    auto backdrop = std::make_unique<TARGB8888>();
    if (!capture(*backdrop) || backdrop->Empty()) return nullptr;
    auto opaque = [&backdrop] {
        for (int32_t y = 0; y < backdrop->Height(); ++y)
            for (uint32_t *p = backdrop->Row(y), *e = p + backdrop->Width(); p != e; ++p) *p |= 0xFF000000u;
    };
    opaque();
    // The blend colour over it with the colour's alpha; the backdrop stays opaque.
    if (blend != 0) {
        backdrop->FillRectEx(0, 0, backdrop->Width(), backdrop->Height(), blend, 2, 0, 1024);
        opaque();
    }
    return backdrop;
}

// A linear scan of the table. Words not in it, such as "script" and "value", give 0, which Update
// treats as no result, so the menu stays open.
uint8_t MenuResultCode(const std::string& word) {
    using R = MenuResult;
    static const std::pair<const char*, R> kWords[] = {{"cancel", R::Cancel},
                                                       {"load", R::Load},
                                                       {"save", R::Save},
                                                       {"log", R::Log},
                                                       {"text", R::Text},
                                                       {"view", R::View},
                                                       {"skip", R::Skip},
                                                       {"auto", R::Auto},
                                                       {"logskip", R::LogSkip},
                                                       {"screen", R::Screen},
                                                       {"config", R::Config},
                                                       {"exit", R::Exit},
                                                       {"reset", R::Reset},
                                                       {"quicksave", R::QuickSave},
                                                       {"quickload", R::QuickLoad},
                                                       {"selectload", R::SelectLoad},
                                                       {"scenereturn", R::SceneReturn},
                                                       {"sceneskipload", R::SceneSkipLoad},
                                                       {"sceneskipnoload", R::SceneSkipNoLoad}};
    for (const auto& [w, code] : kWords)
        if (word == w) return static_cast<uint8_t>(code);
    return 0;
}

TZelMenu::TZelMenu(IMenuHost& host) : host_(host) {}
TZelMenu::~TZelMenu() = default;

// Clearing loaded_ makes the next LoadLayout parse again, even when the path is the same.
void TZelMenu::ReleaseLayout() {
    buttons_.clear();
    images_.clear();
    backdrop_.reset();
    open_ = false;
    loaded_.clear();
}

void TZelMenu::LoadLayout() {
    std::string path = kMenuFolder + host_.LayoutName();
    // Falls back to Layout.dat when the script set no name or the named file does not exist.
    if (host_.LayoutName().empty() || !host_.GameFileExists(path)) path = std::string(kMenuFolder) + "Layout.dat";
    // The comparison ignores case, so a differently cased name of the loaded file does not
    // reparse.
    if (EqualsNoCase(path, loaded_) && !loaded_.empty()) return;
    ReleaseLayout();
    loaded_ = path;
    // Counts real loads. A failed read still records loaded_, leaving an empty layout that is not
    // retried until the path changes or ReleaseLayout runs.
    ++loads_;
    const std::optional<std::string> text = host_.ReadGameFile(path);
    if (text) Parse(*text);
}

void TZelMenu::Parse(const std::string& text) {
    const TLayoutText l = ReadLayoutText(text);
    blend_ = static_cast<uint32_t>(ParseNumber(l.Get("blendcolor")));
    beginMute_ = Clamp32(ParseNumber(l.Get("beginmutetime")));
    endMute_ = Clamp32(ParseNumber(l.Get("endmutetime")));
    clickMute_ = Clamp32(ParseNumber(l.Get("clickmutetime")));
    // The counts are bounded by the entries the layout really has.
    const int64_t buttons =
        std::clamp<int64_t>(ParseNumber(l.Get("buttoncount")), 0, l.IndexBound("btn[", kMaxEntries));
    const int64_t images = std::clamp<int64_t>(ParseNumber(l.Get("imagecount")), 0, l.IndexBound("img[", kMaxEntries));
    // Builds the key prefix (for example "btn[3].") and reads two picture files, an x, y, z
    // position and a four-number hit rectangle; a missing field parses from an empty string.
    auto make = [&](const std::string& prefix, int64_t i) {
        const std::string k = prefix + "[" + std::to_string(i) + "].";
        const std::vector<std::string> files = Fields(l.Get(k + "filename"));
        const std::vector<std::string> pos = Fields(l.Get(k + "position"));
        const std::vector<std::string> hit = Fields(l.Get(k + "hitsize"));
        const TRect r{Clamp32(ParseNumber(hit[0])), Clamp32(ParseNumber(hit[1])), Clamp32(ParseNumber(hit[2])),
                      Clamp32(ParseNumber(hit[3]))};
        return host_.MakeEntry(kMenuFolder + files[0], kMenuFolder + files[1], Clamp32(ParseNumber(pos[0])),
                               Clamp32(ParseNumber(pos[1])), Clamp32(ParseNumber(pos[2])), r);
    };
    for (int64_t i = 0; i < buttons; ++i) {
        TButton b;
        // Entries that MakeEntry returns as null are dropped, so a button's index in buttons_ can
        // differ from its index in the layout.
        b.action = CutToBytes(l.Get("btn[" + std::to_string(i) + "].action"), 63);
        b.entry = make("btn", i);
        if (b.entry) buttons_.push_back(std::move(b));
    }
    for (int64_t i = 0; i < images; ++i)
        if (auto e = make("img", i)) images_.push_back(std::move(e));
}

// Maps the action word to a lock bit or a host query; words it does not know are never locked. For
// "value" it also sets the check mark from the variable, and an unreadable variable locks the
// entry.
bool TZelMenu::LockedByAction(const std::string& action, IMenuEntry& entry) {
    const std::string w = Word(action);
    const uint32_t locks = host_.LockBits();
    auto has = [locks](uint32_t bit) { return (locks & bit) != 0; };
    if (w == "load") return has(menulock::Load);
    if (w == "save" || w == "quicksave") return has(menulock::Save);
    if (w == "log") return has(menulock::Log);
    if (w == "view") return has(menulock::View);
    if (w == "screen") return has(menulock::Screen);
    if (w == "config") return has(menulock::Config);
    if (w == "reset" || w == "exit") return has(menulock::Reset);
    if (w == "skip" || w == "logskip" || w == "auto") return !host_.PlayModeAllowed(w);
    if (w == "scenereturn") return !host_.SceneReturnPossible();
    if (w == "sceneskipload" || w == "sceneskipnoload") return !host_.SceneSkipSwitch() || has(menulock::Jump);
    if (w == "quickload") return has(menulock::Load) || !host_.QuickSaveExists();
    if (w == "selectload") return has(menulock::Load) || !host_.SaveFileExists("SelectSaveData.svd");
    const std::vector<std::string> f = SplitFields(":", action);
    // A script action with no label after the colon is locked.
    if (w == "script") return f.size() < 2 || f[1].empty();
    if (w == "value") {
        if (f.size() < 2 || f[1].empty()) return true;
        const std::optional<int32_t> v = host_.ReadVariable(f[1]);
        if (!v) return true;
        entry.SetChecked(*v != 0);
    }
    return false;
}

// Locks are computed after Reset and SetState, so the check mark that LockedByAction sets on value
// buttons survives the reset.
void TZelMenu::OpenMenu() {
    LoadLayout();
    backdrop_ = CaptureBackdrop([this](TARGB8888& into) { return host_.CaptureScreen(into); }, blend_);
    // -1 forces the new backdrop into the target on the next Draw.
    drawnSerial_ = -1;
    for (TButton& b : buttons_) {
        b.entry->SetLocked(false);
        b.entry->SetChecked(false);
        b.entry->Reset();
        b.entry->SetState("*enable");
        b.entry->SetLocked(LockedByAction(b.action, *b.entry));
    }
    for (auto& i : images_) {
        i->Reset();
        i->SetState("*enable");
    }
    open_ = true;
    result_ = 0;
    mute_ = std::max(0, beginMute_);
}

// result_ is overwritten even with 0. A value toggle turns any nonzero value into 0 and 0 into 1.
// Both script and value need exactly two fields, so "script:a:b" is unlocked yet does nothing.
void TZelMenu::OnClick(size_t i) {
    if (i >= buttons_.size() || buttons_[i].entry->Locked()) return;
    const std::string& action = buttons_[i].action;
    const std::string w = Word(action);
    const std::vector<std::string> f = SplitFields(":", action);
    result_ = MenuResultCode(w);
    if (w == "script" && f.size() == 2) host_.RunLabel(f[1]);
    if (w == "value" && f.size() == 2) {
        if (const std::optional<int32_t> v = host_.ReadVariable(f[1])) {
            const int32_t now = *v != 0 ? 0 : 1;
            host_.WriteVariable(f[1], now);
            buttons_[i].entry->SetChecked(now != 0);
        }
    }
    // The click mute delays the return of the result so the click can play out.
    mute_ = std::max(0, clickMute_);
}

int32_t TZelMenu::Update(int32_t elapsedMs) {
    // Computed in 64 bits, and negative elapsed time counts as 0: mute 100 with elapsed 30 leaves
    // 70, and with elapsed 250 leaves 0. The countdown runs even while the menu is closed.
    mute_ = std::max<int64_t>(0, int64_t{mute_} - std::max(0, elapsedMs));
    if (!open_) return 0;
    if (mute_ == 0 && result_ != 0) return result_;
    if (mute_ == 0) {
        const TMenuInput in = host_.Input();
        for (TButton& b : buttons_) b.entry->Hover(in.x, in.y);
        // Every button under the cursor gets OnClick; with overlapping buttons the last one's
        // result wins.
        if (in.leftReleased)
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (!buttons_[i].entry->Locked() && buttons_[i].entry->Click(in.x, in.y)) OnClick(i);
        // Cancel overrides a click made in the same frame. Its result is returned by a later
        // Update, after the end mute has let the hide transitions run.
        if (in.cancel) {
            result_ = static_cast<uint8_t>(MenuResult::Cancel);
            mute_ = std::max(0, endMute_);
            for (TButton& b : buttons_) b.entry->Hide();
            for (auto& i : images_) i->Hide();
        }
    }
    for (TButton& b : buttons_) b.entry->Advance(elapsedMs);
    for (auto& i : images_) i->Advance(elapsedMs);
    return 0;
}

// Unlike Draw, this paints the full backdrop on every call.
void TZelMenu::DrawMenu(TARGB8888& frame) const {
    if (!open_ || !backdrop_) return;
    backdrop_->Draw(frame, 0, 0, 0, 0, backdrop_->Width(), backdrop_->Height());
    for (const auto& i : images_) i->Draw(frame);
    for (const TButton& b : buttons_) b.entry->Draw(frame);
}

void TZelMenu::Draw() {
    TARGB8888* target = host_.DrawTarget();
    if (!target) return;
    // The entries are cells of every frame; the backdrop stays in the target
    // until the target or the backdrop is new, so a still menu redraws and
    // sends nothing.
    const bool redraw = open_ && backdrop_ && target->ContentSerial() != drawnSerial_;
    if (redraw) backdrop_->Draw(*target, 0, 0, 0, 0, backdrop_->Width(), backdrop_->Height());
    if (open_ && backdrop_) {
        for (const auto& i : images_) i->Draw(*target);
        for (const TButton& b : buttons_) b.entry->Draw(*target);
    }
    // Tells the host whether the backdrop was repainted this frame.
    host_.ShowDrawn(redraw);
    if (redraw) drawnSerial_ = target->ContentSerial();
}

// The parsed layout and loaded_ stay, so reopening the same layout skips parsing, while the next
// OpenMenu captures a fresh backdrop.
void TZelMenu::Close() {
    open_ = false;
    backdrop_.reset();
}

}  // namespace zel
