/*
 * Runs the engine's settings dialog, in its startup form and its in-game form, on top of the
 * widget kit. It chooses which pages to show from what the host offers and which game files exist,
 * then builds each page as rows of sliders, choices and check boxes over integer settings reached
 * through the host. Kit events become edits, and each edit is written into the live settings at
 * once. Open snapshots those settings, and Close puts the snapshot back unless the keep button
 * ended the dialog, so cancelling undoes every edit. Focus is one index: 0 for the tab row, 1..n
 * for the page's controls, then the buttons in order.
 */
#include "screens/ZelConfigLib.h"

#include <algorithm>

#include "base/NameValueText.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "graphics/ARGB8888Lib.h"
#include "graphics/ImageFiles.h"
#include "platform/Dialogs.h"
#include "screens/PadMenuLib.h"
#include "scriptdata/ConfigCommands.h"
#include "storage/GameFiles.h"

namespace zel {

namespace {

// The user settings the dialog's copy holds (every integer key of the
// settings file); the fonts and the 32 actors are copied beside them.
constexpr const char* kUserKeys[] = {
    "FullScreen",   "ColorMode",    "FPSLimit",         "Interlace",         "StreamLength", "CacheSize",
    "UseGamePad",   "MovieDecoder", "CRCCheck",         "SurfaceMemory",     "TaskTrayMode", "ForceDirectSoundMode",
    "BGMVolume",    "VOICEVolume",  "SEVolume",         "BGMMute",           "VOICEMute",    "SEMute",
    "MessageSpeed", "MessageAlpha", "AutoPlayWaitTime", "AutoPlayClickTime",
};

// One step of the cache size choice: 0xA00000 bytes is 10 MiB, matching the "10 MB" item, so
// position p stands for p times this value.
constexpr int32_t kCacheStep = 0xA00000;

// Integer v*mul/div rounded half up by adding div/2 first; the 64-bit operands keep v*mul from
// overflowing. For example, (128, 100, 255) gives (12800+127)/255 = 50.
int32_t RoundedRatio(int64_t v, int64_t mul, int64_t div) { return static_cast<int32_t>((v * mul + div / 2) / div); }

// A 0..255 level shown as a percentage, so 128 reads "50 ％" and 255 reads "100 ％".
std::string Percent(int32_t v) { return std::to_string(RoundedRatio(v, 100, 255)) + Sj(" ％"); }
std::string Millis(int32_t v) { return std::to_string(v) + Sj(" ミリ秒"); }

}  // namespace

// One row of a page: a slider, a choice or a check box over one setting.
struct TZelConfig::TControl {
    // Which of the three widgets below is live; only that one is drawn, hit-tested and read by
    // Position, and the other two stay unused.
    enum class Kind : uint8_t { Slider, Choice, Check } kind = Kind::Slider;
    // Shift-JIS caption drawn to the left of the control's rectangle.
    std::string label;
    TKitSlider slider;
    TKitChoice choice;
    TKitCheck check;
    // The row's hit area, copied into whichever widget is live by Layout.
    TRect rect;
    // The setting (live or default) the control edits.
    std::function<int32_t&(bool defaults)> setting;
    // Control position from a setting value, and the value of a position.
    std::function<int32_t(int32_t value)> toPosition;
    // Inverse of toPosition, used when the control writes back and when Rows and Draw show a
    // slider's value.
    std::function<int32_t(int32_t position)> toValue;
    // Formats a setting value for the text right of a slider; only sliders use it.
    std::function<std::string(int32_t value)> shown;
    // Which host refresh Changed requests after this control writes its setting; None requests
    // nothing.
    TConfigLive live = TConfigLive::None;
    // The voice page's character choice: edits no setting.
    bool selectsVoice = false;
    // The font page's slot choice (edits no setting), and its font name
    // choice (edits the slot's name).
    bool selectsFont = false, fontName = false;
    // Stores a position where the setting is more than the position maps
    // to (the bold bit among the style bits).
    std::function<void(int32_t position)> store;

    // The control's state as one integer: the slider position, the selected item index, or 1/0 for
    // a check box.
    int32_t Position() const {
        return kind == Kind::Slider ? slider.position : kind == Kind::Choice ? choice.selected : check.checked ? 1 : 0;
    }
    // Clamps into the widget's range. With an empty item list a choice clamps to 0, and any
    // nonzero value checks a box.
    void SetPosition(int32_t p) {
        if (kind == Kind::Slider) slider.position = std::clamp(p, 0, slider.maximum);
        else if (kind == Kind::Choice)
            choice.selected = std::clamp(p, 0, std::max<int32_t>(static_cast<int32_t>(choice.items.size()) - 1, 0));
        else check.checked = p != 0;
    }
};

// Reads up to 32 characters from keys "gui[0]" to "gui[31]". Each value is split on commas into
// trimmed fields, missing trailing fields become empty, and an entry whose name comes out empty is
// skipped, so indices in the result can have gaps.
std::vector<TVoiceEntry> ParseVoiceTable(std::string_view text) {
    std::vector<TVoiceEntry> out;
    TNameValueText t(text);
    for (int32_t i = 0; i < 32; ++i) {
        const std::string* v = t.Find("gui[" + std::to_string(i) + "]");
        if (!v) continue;
        const std::vector<std::string> f = SplitFields(",", *v);
        // Safe field access: field k, trimmed, or an empty string when the line has fewer than k+1
        // fields.
        auto at = [&f](size_t k) { return k < f.size() ? std::string(TrimBlanks(f[k])) : std::string(); };
        // The entry keeps its key number i as its index, and its five text fields come from the
        // first five fields in order.
        TVoiceEntry e{i, at(0), at(1), at(2), at(3), at(4)};
        if (e.name.empty()) continue;
        out.push_back(std::move(e));
    }
    return out;
}

// Probes the game files once: the voice table decides the voice page, a shipped default config
// decides the reset button, and the font table's "show" key decides the font page. The pages shown
// and their tab captions are then fixed for the dialog's lifetime.
TZelConfig::TZelConfig(TZelConfigParts parts, const TKitPainter& painter)
    : parts_(std::move(parts)), painter_(painter) {
    if (parts_.files) {
        try {
            // A missing file gives a null stream and simply leaves the matching page off.
            if (auto s = parts_.files->OpenGameFile("System\\Voice\\VoiceData.dat"))
                voices_ = ParseVoiceTable(s->View());
            resetOffered_ = parts_.files->GameFileExists("System\\etc\\config.txt");
            if (auto s = parts_.files->OpenGameFile("System\\Font\\fontdata.dat")) {
                const TNameValueText table(s->View());
                const std::string* show = table.Find("show");
                // The font page is offered only when "show" is present and reads "enable",
                // compared after trimming and without regard to case.
                fontPage_ = show && EqualsNoCase(TrimBlanks(*show), "enable");
            }
        } catch (const std::exception&) {
            voices_.clear();  // an unreadable table: no voice page
        }
    }
    // Page order of the tabs for each form of the dialog; a page PageShown rejects is dropped and
    // keeps no gap.
    static constexpr int32_t kInGame[] = {System, Volume, Voice, Message, Font, Info};
    static constexpr int32_t kStartup[] = {Graphic, Sound, GamePad, Option, Info};
    for (int32_t p : parts_.startup ? std::vector<int32_t>(std::begin(kStartup), std::end(kStartup))
                                    : std::vector<int32_t>(std::begin(kInGame), std::end(kInGame)))
        if (PageShown(p)) pages_.push_back(p);
    // The first shown page doubles as the initial "last page" that Open falls back to.
    if (!pages_.empty()) page_ = lastPage_ = pages_.front();
    panel_.title = Sj(parts_.startup ? "起動設定" : "コンフィグ設定");
    for (int32_t p : pages_) {
        // Captions indexed by the page number itself, so their order must follow the page
        // constants from System through Option.
        static const char* const kNames[] = {"システム", "音量",         "ボイス",   "メッセージ",   "フォント",
                                             "情報",     "グラフィック", "サウンド", "ゲームパッド", "オプション"};
        tabs_.captions.push_back(Sj(kNames[p]));
    }
    MakeButtons();
}

// The buttons of the page shown: the report's own two on "情報", the reset
// on the others (when the game ships its defaults), then keep and cancel.
void TZelConfig::MakeButtons() {
    // Buttons are rebuilt on every page change. buttonResults_ runs parallel to buttons_ and holds
    // the code Press acts on: 0 cancel, 1 keep, 2 reset, 3 refresh report, 4 copy report, 5 pick
    // colour, 6 pad settings.
    buttons_.clear();
    buttonResults_.clear();
    auto button = [this](const char* utf8, int32_t result) {
        buttons_.push_back({{}, Sj(utf8)});
        buttonResults_.push_back(result);
    };
    if (page_ == Info) {
        button("更新", 3);
        button("クリップボードにコピー", 4);
    } else if (resetOffered_) {
        button("初期設定に戻す", 2);
    }
    if (page_ == Font) button("色変更", 5);
    if (page_ == GamePad && parts_.padMenu) button("ボタン設定", 6);
    // Keep and cancel come last, so Layout, which places buttons from the right edge, always puts
    // cancel rightmost.
    button(parts_.startup ? "起動" : "設定", 1);
    button(parts_.startup ? "終了" : "キャンセル", 0);
}

TZelConfig::~TZelConfig() = default;

// Decides whether a page appears, from the host's offers and the probed files. The report page
// needs a report source, and in the startup form also the spec offer.
bool TZelConfig::PageShown(int32_t page) const {
    const TZelConfigParts::TOffers& o = parts_.offers;
    if (page == Info) return static_cast<bool>(parts_.report) && (!parts_.startup || o.spec);
    if (parts_.startup) {
        switch (page) {
            case Graphic: return true;
            case Sound: return o.sound;
            case GamePad: return o.pad;
            // The option page needs at least one of its three check boxes to be offered, so it is
            // never shown empty.
            case Option: return o.option && (o.movie || o.crc || o.surface);
            default: return false;
        }
    }
    if (page == Voice) return !voices_.empty();
    if (page == Font) return fontPage_ && parts_.settings;
    // In the in-game form the remaining pages are those numbered up to Info; this shuts out the
    // startup-only pages.
    return page >= 0 && page <= Info;
}

// Returns a reference to the live or default value of a named integer setting.
int32_t& TZelConfig::Setting(std::string_view key, bool defaults) const {
    // The shared dummy is zeroed before each return, so a missing key always reads 0. Writes to it
    // are dropped at the next call, and it is shared by every dialog instance.
    static int32_t nowhere = 0;  // a host without the key: the control edits nothing
    int32_t* v = parts_.settings ? parts_.settings->Setting(key, defaults) : nullptr;
    if (!v) {
        nowhere = 0;
        return nowhere;
    }
    return *v;
}

// Copies every user integer in kUserKeys order, plus the 8 font slots (name and 3 values each) and
// the 32 actors' volume and mute, as a snapshot Put can restore.
TZelConfig::TSnapshot TZelConfig::Take() const {
    TSnapshot s;
    for (const char* k : kUserKeys) s.ints.push_back(Setting(k, false));
    if (IConfigHost* h = parts_.settings) {
        for (int i = 0; i < 8; ++i) {
            s.fontNames[size_t(i)] = h->FontName(i, false);
            for (int w = 0; w < 3; ++w) s.fonts[size_t(i)][size_t(w)] = h->FontValue(i, w, false);
        }
        for (int a = 0; a < 32; ++a) {
            s.actorVolume[size_t(a)] = h->SpeakerVolume(a, false);
            s.actorMute[size_t(a)] = h->SpeakerMute(a, false);
        }
    }
    return s;
}

void TZelConfig::Put(const TSnapshot& s) {
    // Walks keys and saved values together and stops at the shorter list, so a snapshot with fewer
    // ints restores only a prefix.
    for (size_t i = 0; i < std::size(kUserKeys) && i < s.ints.size(); ++i) Setting(kUserKeys[i], false) = s.ints[i];
    if (IConfigHost* h = parts_.settings) {
        for (int i = 0; i < 8; ++i) {
            h->FontName(i, false) = s.fontNames[size_t(i)];
            for (int w = 0; w < 3; ++w) h->FontValue(i, w, false) = s.fonts[size_t(i)][size_t(w)];
        }
        for (int a = 0; a < 32; ++a) {
            h->SpeakerVolume(a, false) = s.actorVolume[size_t(a)];
            h->SpeakerMute(a, false) = s.actorMute[size_t(a)];
        }
    }
}

// Starts a session. The snapshot is taken before any edit, so cancel can return to it. Drag and
// press state left from an earlier session is cleared.
void TZelConfig::Open(int32_t page) {
    copy_ = Take();
    accepted_ = false;
    dragging_ = pressed_ = -1;
    // A page that cannot be shown falls back to Volume when Voice was asked for, and otherwise to
    // the page in use when the dialog last closed.
    if (page < 0 || !PageShown(page)) page = page == Voice ? Volume : lastPage_;
    // A second fallback covers a last page that is no longer shown; with no pages at all it lands
    // on System.
    if (!PageShown(page)) page = pages_.empty() ? System : pages_.front();
    ShowPage(page);
    // Starts on the first control, or on the tab row when the page has none.
    focus_ = controls_.empty() ? 0 : 1;
}

void TZelConfig::Close() {
    if (padOpen_) {
        padOpen_ = false;  // closed with the dialog: nothing of it kept
        pad_->Close();
    }
    // Without a keep press, every edit made through Changed, ResetPage or the colour picker is
    // undone here.
    if (!accepted_) Put(copy_);
    // Remembered so the next Open without a valid page reopens here.
    lastPage_ = page_;
}

// The picture of the character shown, from "system\\voice\\" (BMP, JPEG or
// PNG); one that is missing or cannot be read shows none.
void TZelConfig::LoadVoicePicture() {
    // Cleared first, so every early return below leaves the page without a picture.
    voicePicture_.reset();
    if (page_ != Voice || !parts_.files || voices_.empty()) return;
    // The clamp keeps the index inside voices_ even if voiceEntry_ is stale; voices_ is known
    // non-empty at this point.
    const size_t i = static_cast<size_t>(std::clamp<int32_t>(voiceEntry_, 0, static_cast<int32_t>(voices_.size()) - 1));
    // A character not yet revealed shows its alternative picture, matching the alternative name in
    // the character choice.
    const std::string& name = i < revealed_.size() && !revealed_[i] ? voices_[i].altImage : voices_[i].image;
    if (name.empty()) return;
    try {
        auto stream = parts_.files->OpenGameFile("system\\voice\\" + name);
        auto picture = std::make_unique<TARGB8888>();
        // The picture is kept only when the stream opened, decoding succeeded and the image has
        // pixels.
        if (stream && LoadFromStream(*picture, stream.get(), name) && !picture->Empty())
            voicePicture_ = std::move(picture);
    } catch (const std::exception&) {
        voicePicture_.reset();
    }
}

// Advances the preview clock that PreviewText cycles on; negative steps are ignored, so the clock
// never goes back.
void TZelConfig::Tick(int32_t elapsedMs) { previewMs_ += std::max(elapsedMs, 0); }

// Animates the message page preview: 15 '>' characters typed one per MessageSpeed ms, then a
// blinking cursor for the auto-play wait. The cycle repeats on previewMs_.
std::string TZelConfig::PreviewText() const {
    constexpr int64_t kChars = 15;
    const int64_t speed = std::max(Setting("MessageSpeed", false), 0);
    const int64_t typing = kChars * speed;
    // The wait is 15 characters of AutoPlayWaitTime plus AutoPlayClickTime, at least 500 ms.
    // Because wait is never 0, the modulo below never divides by zero.
    const int64_t wait = std::max<int64_t>(int64_t{std::max(Setting("AutoPlayWaitTime", false), 0)} * kChars +
                                               std::max(Setting("AutoPlayClickTime", false), 0),
                                           500);
    // For example, speed 40, wait time 20 and click time 1000 give typing 600 and wait 1300. At
    // t=300 that shows 7 '>', and at t=900 it shows 15 '>' then "." because (900-600)/250 = 1 is
    // odd.
    const int64_t t = previewMs_ % (typing + wait);
    // With speed 0, typing is 0 and this branch never runs, so the full line always shows.
    if (t < typing) return std::string(static_cast<size_t>(speed > 0 ? t / speed : kChars), '>');
    return std::string(kChars, '>') + ((t - typing) / 250 % 2 == 0 ? "_" : ".");
}

// Switches pages in a fixed order: controls are built, then filled from the settings, then the
// page's buttons are made, and Layout runs last because it positions those new controls and
// buttons.
void TZelConfig::ShowPage(int32_t page) {
    page_ = page;
    // Maps the page number to its tab index; a page not in pages_ leaves the tab row unchanged.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == page) tabs_.current = static_cast<int32_t>(i);
    BuildPage();
    Refill();
    MakeButtons();
    LoadVoicePicture();
    // The report is built on the first visit to the Info page only; after that it changes only
    // through the refresh button.
    if (page == Info && !reportMade_) {
        report_.SetText(parts_.report());
        reportMade_ = true;
    }
    Layout(screenW_, screenH_);
}

// Rebuilds controls_ for page_. Each control reaches its setting through a lambda called at edit
// time, so the current voice entry or font slot is read when the value is used.
void TZelConfig::BuildPage() {
    controls_.clear();
    // Makes a setting accessor for a named key; the key must be a string literal, because only the
    // pointer is kept.
    auto key = [this](const char* k) { return [this, k](bool defaults) -> int32_t& { return Setting(k, defaults); }; };
    auto identity = [](int32_t v) { return v; };
    auto slider = [&](const char* label, std::function<int32_t&(bool)> setting, int32_t maximum, int32_t range,
                      std::function<std::string(int32_t)> shown, TConfigLive live = TConfigLive::None) {
        TControl c;
        c.kind = TControl::Kind::Slider;
        c.label = Sj(label);
        c.slider.maximum = maximum;
        c.setting = std::move(setting);
        // Maps a value in 0..range to a position in 0..maximum. For the click-wait slider (100,
        // 5000), a value of 2500 gives (250000+2500)/5000 = 50, and position 50 maps back to 2500.
        c.toPosition = [maximum, range](int32_t v) { return RoundedRatio(std::clamp(v, 0, range), maximum, range); };
        c.toValue = [maximum, range](int32_t p) { return RoundedRatio(p, range, maximum); };
        c.shown = std::move(shown);
        c.live = live;
        controls_.push_back(std::move(c));
    };
    auto choice = [&](const char* label, const char* k, std::vector<const char*> items,
                      std::function<int32_t(int32_t)> toPosition, std::function<int32_t(int32_t)> toValue) {
        TControl c;
        c.kind = TControl::Kind::Choice;
        c.label = Sj(label);
        for (const char* i : items) c.choice.items.push_back(Sj(i));
        c.setting = key(k);
        c.toPosition = std::move(toPosition);
        c.toValue = std::move(toValue);
        controls_.push_back(std::move(c));
    };
    auto check = [&](const char* label, const char* k, const char* caption) {
        TControl c;
        c.kind = TControl::Kind::Check;
        c.label = Sj(label);
        c.check.caption = Sj(caption);
        c.setting = key(k);
        // Only a stored 1 shows as checked; any other value reads as unchecked, and checking
        // writes 1 back.
        c.toPosition = [](int32_t v) { return v == 1 ? 1 : 0; };
        c.toValue = identity;
        controls_.push_back(std::move(c));
    };
    switch (page_) {
        case System:
            choice(
                "キャッシュサイズ", "CacheSize", {"なし", "10 MB", "20 MB", "30 MB", "40 MB"},
                [](int32_t v) { return std::max(v, 0) / kCacheStep; }, [](int32_t p) { return p * kCacheStep; });
            choice("画面モード", "FullScreen", {"ウィンドウ", "フルスクリーン"}, identity, identity);
            choice("色数", "ColorMode", {"16ビット", "32ビット"}, identity, identity);
            choice("インターレース", "Interlace", {"使用しない", "使用する"}, identity, identity);
            choice(
                "FPSリミッタ", "FPSLimit", {"20 FPS", "40 FPS", "60 FPS"}, [](int32_t v) { return (v - 20 + 10) / 20; },
                [](int32_t p) { return 20 + 20 * p; });
            break;
        case Volume:
            slider("BGM", key("BGMVolume"), 255, 255, Percent, TConfigLive::Volumes);
            slider("ボイス", key("VOICEVolume"), 255, 255, Percent, TConfigLive::Volumes);
            slider("効果音", key("SEVolume"), 255, 255, Percent, TConfigLive::Volumes);
            break;
        case Voice: {
            TControl who;
            who.kind = TControl::Kind::Choice;
            who.label = Sj("キャラクター");
            who.selectsVoice = true;
            // revealed_ is rebuilt in step with voices_, one flag per entry. A character with no
            // variable, or with no host check, counts as revealed.
            revealed_.clear();
            for (const TVoiceEntry& e : voices_) {
                const bool shown = e.variable.empty() || !parts_.revealed || parts_.revealed(e.variable);
                revealed_.push_back(shown);
                who.choice.items.push_back(shown ? e.name : e.altName);
            }
            controls_.push_back(std::move(who));
            // Keeps the remembered character valid after the entry list was rebuilt.
            voiceEntry_ = std::clamp<int32_t>(voiceEntry_, 0, static_cast<int32_t>(voices_.size()) - 1);
            // The volume and mute accessors look up the selected character's actor index on every
            // call, so changing the character retargets these two rows without rebuilding them.
            auto actor = [this](bool mute) {
                return [this, mute](bool defaults) -> int32_t& {
                    const int32_t a = voices_[static_cast<size_t>(voiceEntry_)].index;
                    return mute ? parts_.settings->SpeakerMute(a, defaults)
                                : parts_.settings->SpeakerVolume(a, defaults);
                };
            };
            // Without a settings host only the character choice is shown, because the accessors
            // dereference the host.
            if (!parts_.settings) break;
            slider("音量", actor(false), 255, 255, Percent);
            TControl mute;
            mute.kind = TControl::Kind::Check;
            mute.label = Sj("消音");
            mute.check.caption = Sj("消音する");
            mute.setting = actor(true);
            mute.toPosition = [](int32_t v) { return v == 1 ? 1 : 0; };
            mute.toValue = identity;
            controls_.push_back(std::move(mute));
            break;
        }
        case Graphic:
            choice("画面モード", "FullScreen", {"ウィンドウ", "フルスクリーン"}, identity, identity);
            choice("色数", "ColorMode", {"16ビット", "32ビット"}, identity, identity);
            choice(
                "FPSリミッタ", "FPSLimit", {"20 FPS", "40 FPS", "60 FPS"}, [](int32_t v) { return (v - 20 + 10) / 20; },
                [](int32_t p) { return 20 + 20 * p; });
            choice("インターレース", "Interlace", {"使用しない", "使用する"}, identity, identity);
            break;
        case Sound:
            // The streaming buffer: 32 KiB doubled per item.
            choice(
                "バッファ長", "StreamLength", {"32 KB", "64 KB", "128 KB", "256 KB"},
                [](int32_t v) {
                    int32_t p = 0;
                    while (p < 3 && v >= (0x8000 << p) + (0x8000 << p) / 2) ++p;
                    return p;
                },
                [](int32_t p) { return 0x8000 << p; });
            break;
        case GamePad: check("ゲームパッド", "UseGamePad", "ゲームパッドを使う"); break;
        case Option:
            if (parts_.offers.movie) check("動画", "MovieDecoder", "DirectShow");
            if (parts_.offers.crc) check("データ", "CRCCheck", "CRCチェック");
            if (parts_.offers.surface) check("メモリ", "SurfaceMemory", "ビデオメモリを使う");
            break;
        case Message:
            slider("文字速度", key("MessageSpeed"), 100, 100, Millis);
            slider("ウィンドウ濃度", key("MessageAlpha"), 255, 255, Percent, TConfigLive::Opacity);
            slider("オート 文字待ち", key("AutoPlayWaitTime"), 200, 200, Millis);
            slider("オート クリック待ち", key("AutoPlayClickTime"), 100, 5000, Millis);
            break;
        case Font: {
            TControl slot;
            slot.kind = TControl::Kind::Choice;
            slot.label = Sj("フォント番号");
            slot.selectsFont = true;
            // Eight slots, the same eight that Take, Put and ResetPage copy.
            for (int i = 0; i < 8; ++i) slot.choice.items.push_back(std::to_string(i));
            controls_.push_back(std::move(slot));
            TControl name;
            name.kind = TControl::Kind::Choice;
            name.label = Sj("フォント");
            name.fontName = true;
            // The name choice has no setting accessor; Refill fills its items from the slot's font
            // list and Changed writes the slot's name.
            controls_.push_back(std::move(name));
            auto value = [this](int which) {
                return [this, which](bool defaults) -> int32_t& {
                    return parts_.settings->FontValue(fontSlot_, which, defaults);
                };
            };
            TControl bold;
            bold.kind = TControl::Kind::Check;
            bold.label = Sj("太字");
            bold.check.caption = Sj("太字にする");
            bold.setting = value(1);
            // Only bit 0 of the style value is shown. store writes back just that bit, so a style
            // of 6 becomes 7 when the box is checked, and the other bits survive.
            bold.toPosition = [](int32_t v) { return v & 1; };
            bold.toValue = identity;
            bold.store = [this](int32_t p) {
                int32_t& style = parts_.settings->FontValue(fontSlot_, 1, false);
                style = (style & ~1) | (p & 1);
            };
            controls_.push_back(std::move(bold));
            TControl aa;
            aa.kind = TControl::Kind::Choice;
            aa.label = Sj("アンチエイリアス");
            for (const char* i : {"なし", "2倍", "4倍"}) aa.choice.items.push_back(Sj(i));
            aa.setting = value(0);
            aa.toPosition = identity;
            aa.toValue = identity;
            // Value 0 of the slot is used directly as the index into the three anti-aliasing
            // items.
            controls_.push_back(std::move(aa));
            break;
        }
        default: break;
    }
}

// Sets every control's position from the live settings. Character and slot pickers take their
// remembered index, and the font name list is rebuilt for the current slot.
void TZelConfig::Refill() {
    for (TControl& c : controls_) {
        if (c.selectsVoice) c.choice.selected = voiceEntry_;
        else if (c.selectsFont) c.choice.selected = fontSlot_;
        else if (c.fontName) {
            // The slot's list, its current name chosen (or the first entry).
            c.choice.items = parts_.fontChoices ? parts_.fontChoices(fontSlot_) : std::vector<std::string>{};
            const std::string& now = parts_.settings->FontName(fontSlot_, false);
            if (std::find_if(c.choice.items.begin(), c.choice.items.end(),
                             [&now](const std::string& n) { return EqualsNoCase(n, now); }) == c.choice.items.end())
                c.choice.items.insert(c.choice.items.begin(), now.empty() ? std::string("none") : now);
            c.choice.selected = 0;
            for (size_t i = 0; i < c.choice.items.size(); ++i)
                if (EqualsNoCase(c.choice.items[i], now)) c.choice.selected = static_cast<int32_t>(i);
        } else if (c.setting) c.SetPosition(c.toPosition(c.setting(false)));
    }
}

// Commits a control's new position. Pickers change which character or slot the other rows edit, so
// those rows are refilled; all other controls write their setting through store or toValue.
void TZelConfig::Changed(TControl& c) {
    if (c.selectsVoice || c.selectsFont) {
        (c.selectsVoice ? voiceEntry_ : fontSlot_) = c.choice.selected;
        Refill();
        if (c.selectsVoice) LoadVoicePicture();
        return;
    }
    if (c.fontName) {
        const std::string& chosen = c.choice.items[static_cast<size_t>(c.choice.selected)];
        // Writes the chosen font name, with the "none" placeholder stored as an empty name.
        parts_.settings->FontName(fontSlot_, false) = chosen == "none" ? std::string() : chosen;
        return;
    }
    if (!c.setting) return;
    if (c.store) c.store(c.Position());
    else c.setting(false) = c.toValue(c.Position());
    // Lets the host apply volume or opacity changes at once, while the dialog is still open.
    if (c.live != TConfigLive::None && parts_.live) parts_.live(c.live);
}

// Moves a control one step from the keyboard, wheel or a click and commits only a real change, so
// a push against either end does nothing. A slider steps by a twentieth of its maximum, at least
// 1: 12 for 255 and 5 for 100.
bool TZelConfig::Nudge(TControl& c, int32_t by) {
    const int32_t before = c.Position();
    switch (c.kind) {
        case TControl::Kind::Slider: c.SetPosition(before + by * std::max(1, c.slider.maximum / 20)); break;
        case TControl::Kind::Choice: c.choice.Step(by); break;
        case TControl::Kind::Check: c.check.checked = !c.check.checked; break;
    }
    if (c.Position() == before) return false;
    Changed(c);
    return true;
}

void TZelConfig::ResetPage() {
    if (parts_.dialogs) {
        auto text = [this](const char* k) { return parts_.message ? parts_.message(k) : std::string(); };
        // The host's confirm must return 1 to go on; with no dialogs host the reset happens
        // without asking.
        if (parts_.dialogs->Confirm(text("CONFIGRESET_Text"), text("CONFIGRESET_Yes"), text("CONFIGRESET_No")) != 1)
            return;
    }
    bool volumes = false, opacity = false;
    auto reset = [&](TControl& c) {
        c.setting(false) = c.setting(true);
        volumes |= c.live == TConfigLive::Volumes;
        opacity |= c.live == TConfigLive::Opacity;
    };
    // The font and voice pages reset all their slots or characters, since their rows show only one
    // at a time. These two paths request no live refresh.
    if (page_ == Font) {
        // All eight slots, not only the one shown.
        IConfigHost* h = parts_.settings;
        for (int i = 0; i < 8; ++i) {
            h->FontName(i, false) = h->FontName(i, true);
            for (int w = 0; w < 3; ++w) h->FontValue(i, w, false) = h->FontValue(i, w, true);
        }
    } else if (page_ == Voice) {
        // Every character's volume and mute, not only the one shown.
        if (IConfigHost* h = parts_.settings)
            for (const TVoiceEntry& e : voices_) {
                h->SpeakerVolume(e.index, false) = h->SpeakerVolume(e.index, true);
                h->SpeakerMute(e.index, false) = h->SpeakerMute(e.index, true);
            }
    } else {
        // Every other page copies each control's default into its live value.
        for (TControl& c : controls_)
            if (c.setting) reset(c);
    }
    Refill();
    if (parts_.live) {
        if (volumes) parts_.live(TConfigLive::Volumes);
        if (opacity) parts_.live(TConfigLive::Opacity);
    }
}

// Carries out a button's code from buttonResults_. Only keep and cancel end the dialog; the rest
// return Running.
TZelConfig::Step TZelConfig::Press(size_t i) {
    if (i >= buttons_.size()) return Step::Running;
    switch (buttonResults_[i]) {
        case 2: ResetPage(); return Step::Running;
        case 3: report_.SetText(parts_.report()); return Step::Running;
        case 5:
            if (parts_.dialogs) {
                int32_t& colour = parts_.settings->FontValue(fontSlot_, 2, false);
                // The picker gets and returns only the low 24 colour bits, and a confirmed pick
                // clears the top byte of the stored value.
                uint32_t c = static_cast<uint32_t>(colour) & 0xFFFFFFu;
                if (parts_.dialogs->PickColour(c) == 1) colour = static_cast<int32_t>(c & 0xFFFFFFu);
            }
            return Step::Running;
        case 4:
            if (parts_.copy) {
                std::string all;
                // Report lines are joined with "\r\n" after each line, the last one included.
                for (const std::string& l : report_.Lines()) all += l + "\r\n";
                parts_.copy(all);
            }
            return Step::Running;
        case 6:
            // The pad settings window is created on the first press and kept for later presses. It
            // is laid out to the current screen before it opens.
            if (!pad_) pad_ = parts_.padMenu(painter_);
            if (pad_) {
                pad_->Layout(screenW_, screenH_);
                pad_->Open();
                padOpen_ = true;
            }
            return Step::Running;
        case 1: accepted_ = true; return Step::Done;
        default: accepted_ = false; return Step::Done;
    }
}

// Cycles focus through the tab row, the controls and the buttons, wrapping at both ends. With 3
// controls and 3 buttons, n is 7, and -1 from the tab row gives ((-1)%7+7)%7 = 6, the last button.
void TZelConfig::MoveFocus(int32_t by) {
    const int32_t n = 1 + static_cast<int32_t>(controls_.size() + buttons_.size());
    focus_ = static_cast<size_t>(((static_cast<int32_t>(focus_) + by) % n + n) % n);
}

// Centres a panel sized for the tallest page, then stacks the tab row, one row per control, and
// the button row along the bottom. With a 14 px cell and an 800 px screen the panel is 560 wide
// and 286 tall.
void TZelConfig::Layout(int32_t screenWidth, int32_t screenHeight) {
    screenW_ = screenWidth;
    screenH_ = screenHeight;
    if (pad_) pad_->Layout(screenWidth, screenHeight);
    const TKitPainter& p = painter_;
    const int32_t pad = 16, row = p.Cell() + 16, bh = p.Cell() + 12, tabH = p.Cell() + 10;
    const int32_t rows = 5;  // the tallest page
    // At least 560 px wide, or 36 cells, but never wider than the screen less 16 px. The 200 px
    // floor can exceed a very narrow screen.
    const int32_t w = std::min(std::max(560, p.Cell() * 36), std::max(screenWidth - 16, 200));
    const int32_t h = panel_.TitleHeight(p) + pad + tabH + pad + rows * row + pad + bh + pad;
    const int32_t left = (screenWidth - w) / 2, top = std::max(0, (screenHeight - h) / 2);
    panel_.rect = {left, top, left + w, top + h};
    int32_t y = top + panel_.TitleHeight(p) + pad;
    tabs_.rect = {left + pad, y, left + w - pad, y + tabH};
    y += tabH + pad;
    const int32_t labelW = p.Cell() * 10 + 8, valueW = p.Cell() * 6;
    for (TControl& c : controls_) {
        // Each control sits between a 10-cell label column and a 6-cell value column.
        c.rect = {left + pad + labelW, y + 2, left + w - pad - valueW, y + row - 4};
        c.slider.rect = c.choice.rect = c.check.rect = c.rect;
        y += row;
    }
    // The message preview takes the row just below the last control, and the voice picture fills
    // from there down to the buttons.
    preview_ = {left + pad + labelW, y + 4, left + w - pad - valueW, y + row + 4};
    pictureArea_ = {left + pad + labelW, y + 4, left + w - pad, top + h - pad - bh - pad};
    report_.rect = {left + pad, tabs_.rect.bottom + pad, left + w - pad, top + h - pad - bh - pad};
    int32_t x = left + w - pad;
    const int32_t by = top + h - pad - bh;
    // Buttons are placed right to left from the panel's right margin, each at least 88 px wide,
    // with 8 px between them.
    for (size_t i = buttons_.size(); i-- > 0;) {
        const int32_t bw = std::max(88, p.TextWidth(buttons_[i].caption) + 24);
        buttons_[i].rect = {x - bw, by, x, by + bh};
        x -= bw + 8;
    }
}

TZelConfig::Step TZelConfig::Handle(const TKitEvent& e) {
    // The pad settings window, while open, takes every event.
    if (padOpen_) {
        // The pad window's Done closes it and returns to this dialog; the dialog itself stays
        // Running.
        if (pad_->Handle(e) == TPadMenu::Step::Done) {
            padOpen_ = false;
            pad_->Close();
        }
        return Step::Running;
    }
    const size_t nControls = controls_.size();
    switch (e.kind) {
        case TKitEvent::Close: accepted_ = false; return Step::Done;
        case TKitEvent::Move:
            // Hover follows the pointer. A slider held by the left button follows the pointer's x,
            // and its setting is written only when the position changes.
            for (TKitButton& b : buttons_) b.hover = b.rect.Contains(e.x, e.y);
            if (dragging_ >= 0) {
                TControl& c = controls_[static_cast<size_t>(dragging_)];
                const int32_t before = c.slider.position;
                c.slider.position = c.slider.PositionAt(e.x);
                if (c.slider.position != before) Changed(c);
            }
            return Step::Running;
        case TKitEvent::Down: {
            if (e.key == 1) {  // the right button cancels, as in the engine's screens
                accepted_ = false;
                return Step::Done;
            }
            if (e.key != 0) return Step::Running;
            // Tabs are tested first, then controls, then buttons, and a click on a tab moves focus
            // to the tab row.
            if (const int32_t t = tabs_.HitTest(e.x, e.y, painter_); t >= 0) {
                focus_ = 0;
                if (pages_[static_cast<size_t>(t)] != page_) ShowPage(pages_[static_cast<size_t>(t)]);
                return Step::Running;
            }
            for (size_t i = 0; i < nControls; ++i) {
                TControl& c = controls_[i];
                if (!c.rect.Contains(e.x, e.y)) continue;
                focus_ = i + 1;
                if (c.kind == TControl::Kind::Slider) {
                    dragging_ = static_cast<int32_t>(i);
                    const int32_t before = c.slider.position;
                    c.slider.position = c.slider.PositionAt(e.x);
                    if (c.slider.position != before) Changed(c);
                } else if (c.kind == TControl::Kind::Choice) {
                    if (c.choice.PressAt(e.x)) Changed(c);
                } else {
                    Nudge(c, 1);
                }
                return Step::Running;
            }
            // A button press only arms the button; Up acts on it, and only if the pointer is still
            // over it.
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i].rect.Contains(e.x, e.y)) {
                    pressed_ = static_cast<int32_t>(i);
                    buttons_[i].pressed = true;
                    focus_ = 1 + nControls + i;
                }
            return Step::Running;
        }
        case TKitEvent::Up: {
            // Any release ends a slider drag. Only a left release over the armed button presses
            // it.
            dragging_ = -1;
            if (e.key != 0 || pressed_ < 0) return Step::Running;
            const size_t i = static_cast<size_t>(pressed_);
            buttons_[i].pressed = false;
            pressed_ = -1;
            return buttons_[i].rect.Contains(e.x, e.y) ? Press(i) : Step::Running;
        }
        case TKitEvent::Wheel:
            // On the report page the wheel scrolls 3 lines per step, the sign reversed; elsewhere
            // it steps the focused control.
            if (page_ == Info) report_.Scroll(-3 * e.key, painter_);
            else if (focus_ >= 1 && focus_ <= nControls) Nudge(controls_[focus_ - 1], e.key > 0 ? 1 : -1);
            return Step::Running;
        case TKitEvent::Text:
        case TKitEvent::Compose: return Step::Running;
        case TKitEvent::Key: break;
    }
    auto turnPage = [this](int32_t by) {
        for (size_t i = 0; i < pages_.size(); ++i)
            if (pages_[i] == page_) {
                const size_t n = pages_.size();
                // Steps through pages_ with wraparound: with 5 pages, page index 0 and by -1 give
                // (0+5+4)%5 = 4.
                ShowPage(pages_[(i + n + static_cast<size_t>(by + static_cast<int32_t>(n))) % n]);
                return;
            }
    };
    switch (e.key) {
        case kitkey::Esc: accepted_ = false; return Step::Done;
        case kitkey::Tab: MoveFocus(e.shift ? -1 : 1); return Step::Running;
        case kitkey::Up: MoveFocus(-1); return Step::Running;
        case kitkey::Down: MoveFocus(1); return Step::Running;
        case kitkey::PageUp: turnPage(-1); return Step::Running;
        case kitkey::PageDown: turnPage(1); return Step::Running;
        case kitkey::Left:
        case kitkey::Right: {
            const int32_t by = e.key == kitkey::Left ? -1 : 1;
            // Left and Right turn pages on the tab row, step the focused control, or move between
            // buttons.
            if (focus_ == 0) turnPage(by);
            else if (focus_ <= nControls) Nudge(controls_[focus_ - 1], by);
            else MoveFocus(by);
            return Step::Running;
        }
        case kitkey::Enter:
        case kitkey::Space:
            // Enter or Space presses a focused button or toggles a focused check box.
            if (focus_ > nControls) return Press(focus_ - 1 - nControls);
            if (focus_ >= 1 && controls_[focus_ - 1].kind == TControl::Kind::Check) {
                Nudge(controls_[focus_ - 1], 1);
                return Step::Running;
            }
            // Enter elsewhere is the default button's, as in any settings
            // window: "設定" (or "起動").
            if (e.key == kitkey::Enter)
                for (size_t i = 0; i < buttonResults_.size(); ++i)
                    if (buttonResults_[i] == 1) return Press(i);
            return Step::Running;
        default: return Step::Running;
    }
}

// One row per control with its label, rectangle and displayed value. A slider shows its formatted
// value, a choice its item text and a check box "1" or "0".
std::vector<TZelConfig::TRow> TZelConfig::Rows() const {
    std::vector<TRow> rows;
    for (const TControl& c : controls_) {
        TRow r{c.label, c.rect, {}};
        if (c.kind == TControl::Kind::Slider && c.setting && c.shown) r.shown = c.shown(c.toValue(c.slider.position));
        else if (c.kind == TControl::Kind::Choice && !c.choice.items.empty())
            r.shown = c.choice.items[static_cast<size_t>(c.choice.selected)];
        else if (c.kind == TControl::Kind::Check) r.shown = c.check.checked ? "1" : "0";
        rows.push_back(std::move(r));
    }
    return rows;
}

// Draws in stacking order: panel, tabs, then the page's report, picture or preview, then the rows
// and buttons. An open pad window goes over everything behind a shade.
void TZelConfig::Draw(TARGB8888& canvas) const {
    panel_.Draw(canvas, painter_);
    tabs_.Draw(canvas, painter_, focus_ == 0);
    if (page_ == Info) report_.Draw(canvas, painter_, false);
    if (page_ == Voice && voicePicture_) {
        const TARGB8888& pic = *voicePicture_;
        TBlend blend;
        blend.mode = 2;
        blend.clipBottom = canvas.Height();
        // The picture is drawn from its top-left corner and cut to the picture area, so a larger
        // picture shows only that area's worth.
        pic.DrawEx(canvas, pictureArea_.left, pictureArea_.top,
                   {0, 0, std::min(pic.Width(), pictureArea_.Width()), std::min(pic.Height(), pictureArea_.Height())},
                   blend);
    }
    if (page_ == Message) {
        // The preview box: the window's colour at the player's opacity.
        const int32_t alpha = std::clamp(Setting("MessageAlpha", false), 0, 255);
        // MessageAlpha, clamped to 0..255, becomes the top byte of the preview colour, so the box
        // shows at the opacity the player chose.
        canvas.FillRectEx(preview_.left, preview_.top, preview_.right, preview_.bottom,
                          (static_cast<uint32_t>(alpha) << 24) | 0x101838u, 2, 0, 1024);
        painter_.Text(canvas, preview_.left + 8, preview_.top + (preview_.Height() - painter_.Cell()) / 2,
                      PreviewText(), 0xFFFFFFFFu);
    }
    for (size_t i = 0; i < controls_.size(); ++i) {
        const TControl& c = controls_[i];
        const bool focused = focus_ == i + 1;
        const int32_t ty = c.rect.top + (c.rect.Height() - painter_.Cell()) / 2;
        // Labels sit at a fixed 16 px panel margin and are centred vertically in the row.
        painter_.Text(canvas, panel_.rect.left + 16, ty, c.label, kitcolour::Text);
        switch (c.kind) {
            case TControl::Kind::Slider:
                c.slider.Draw(canvas, painter_, focused);
                if (c.shown)
                    painter_.Text(canvas, c.rect.right + 8, ty, c.shown(c.toValue(c.slider.position)), kitcolour::Text);
                break;
            case TControl::Kind::Choice: c.choice.Draw(canvas, painter_, focused); break;
            case TControl::Kind::Check: c.check.Draw(canvas, painter_, focused); break;
        }
    }
    // A button is focused when focus is past the tab row and the controls: index 1 + number of
    // controls + button index.
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].Draw(canvas, painter_, focus_ == 1 + controls_.size() + i);
    if (padOpen_) {
        // Shades the whole dialog before the pad window is drawn over it.
        canvas.FillRectEx(0, 0, canvas.Width(), canvas.Height(), kitcolour::Shade, 2, 0, 1024);
        pad_->Draw(canvas);
    }
}

}  // namespace zel
