// The configuration dialog: the player's settings on pages of controls
// ("システム", "音量", "ボイス", "メッセージ", "フォント" when the game's
// "System\\Font\\fontdata.dat" says "show=enable") and the system report
// ("情報", with "更新" and "クリップボードにコピー"), edited live, with "設定" to
// keep them, "キャンセル" to put back what the dialog found, and
// "初期設定に戻す" (when the game ships "System\\etc\\config.txt") to set a
// page to the game's defaults after asking. Drawn with the widget kit and
// driven by kit events, so the engine steps it a frame at a time and tests
// drive it with events.
//
// Control mappings (the stored ranges of the settings file):
//   cache size       item i <-> i x 10 MiB (0xA00000), items 0..4
//   screen, colour, interlace   item index
//   frame limit      item i <-> 20 + 20 x i frames per second, items 0..2
//   volumes, voice volumes, window opacity   0..255, shown as a percentage
//   text speed       0..100 ms a character
//   auto-play waits  0..200 ms a character, 0..5000 ms at a click wait
// A control writes its setting only when the player moves it, so a value a
// script set outside the control's range stays as it is until then.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screens/WidgetKit.h"

namespace zel {

class IConfigHost;
class TARGB8888;
class IDialogHost;
class IGameFiles;
class TPadMenu;

// What a live change asks of the engine at once.
enum class TConfigLive : uint8_t { None, Volumes, Opacity };

// One entry of the character-voice table ("System\\Voice\\VoiceData.dat",
// key "gui[N]" = shown name, alternative name, picture, alternative
// picture, revealing variable).
struct TVoiceEntry {
    int32_t index = 0;  // the actor whose ActorVolume / ActorMute it edits
    std::string name, altName, image, altImage, variable;
};
std::vector<TVoiceEntry> ParseVoiceTable(std::string_view text);

struct TZelConfigParts {
    IConfigHost* settings = nullptr;  // the live settings and the game's defaults
    IGameFiles* files = nullptr;      // the voice table, the defaults file
    IDialogHost* dialogs = nullptr;   // the reset question
    // The engine's message text of a key (the reset question's texts).
    std::function<std::string(std::string_view key)> message;
    // A setting changed that takes effect at once.
    std::function<void(TConfigLive)> live;
    // Whether a voice entry's variable reveals it (exists and is 1); none:
    // every entry is revealed.
    std::function<bool(const std::string& variable)> revealed;
    // The system report (Shift-JIS lines) and where its copy goes; no
    // report: no "情報" page.
    std::function<std::string()> report;
    std::function<void(const std::string& sjis)> copy;
    // The font names a slot (0..7) may take (the settings' font lists).
    std::function<std::vector<std::string>(int slot)> fontChoices;
    // Makes the pad settings window ("ボタン設定", PadMenuLib.h) that the
    // game-pad page opens; none: the page has no such button.
    std::function<std::unique_ptr<TPadMenu>(const TKitPainter& painter)> padMenu;
    // The start-up settings dialog's pages instead (StartupMenuLib.h), and
    // what the game offers there (its ConfigSoundTab, ConfigGamePadTab,
    // ConfigSpecTab, ConfigOptionTab, ConfigMovie, ConfigCRC,
    // ConfigSurfaceMemory).
    bool startup = false;
    struct TOffers {
        bool sound = true, pad = true, spec = true, option = true;
        bool movie = true, crc = true, surface = true;
    } offers;
};

class TZelConfig {
public:
    enum Page : int32_t {
        System = 0,
        Volume = 1,
        Voice = 2,
        Message = 3,
        Font = 4,
        Info = 5,
        // The start-up dialog's.
        Graphic = 6,
        Sound = 7,
        GamePad = 8,
        Option = 9,
        PageCount = 10
    };
    enum class Step { Running, Done };

    TZelConfig(TZelConfigParts parts, const TKitPainter& painter);
    ~TZelConfig();

    // Opens on a page (-1: the page shown last): takes a copy of the live
    // settings and fills the controls from them.
    void Open(int32_t page);
    Step Handle(const TKitEvent& e);
    // Ends the dialog: without "設定" the live settings get the copy back.
    // The caller applies all settings afterwards either way.
    void Close();
    // Close as cancelled, whatever the player chose so far.
    void Cancel() {
        accepted_ = false;
        Close();
    }
    // Time for the message page's preview: up to 15 ">" type at the text
    // speed in a box at the window opacity, a blinking "_" or "." marks the
    // click wait for the auto-play time, and it starts again.
    void Tick(int32_t elapsedMs);
    // The preview's text now.
    std::string PreviewText() const;

    void Layout(int32_t screenWidth, int32_t screenHeight);
    void Draw(TARGB8888& canvas) const;

    bool Accepted() const { return accepted_; }
    int32_t CurrentPage() const { return page_; }
    bool PageShown(int32_t page) const;
    bool ResetOffered() const { return resetOffered_; }

    // What tests and the headless run look at.
    struct TRow {
        std::string label;
        TRect rect;         // the control's area
        std::string shown;  // the value text
    };
    std::vector<TRow> Rows() const;
    const std::vector<TKitButton>& Buttons() const { return buttons_; }
    const TKitTabs& Tabs() const { return tabs_; }
    const TKitPanel& Panel() const { return panel_; }
    const TKitTextView& Report() const { return report_; }
    // The pad settings window while it is open over the dialog, else null.
    const TPadMenu* PadMenu() const { return padOpen_ ? pad_.get() : nullptr; }
    // The voice page's picture of the character shown (its own when
    // revealed, else the alternative one); null when it has none.
    const TARGB8888* VoicePicture() const { return voicePicture_.get(); }

private:
    struct TControl;
    struct TSnapshot {
        std::vector<int32_t> ints;
        std::array<std::string, 8> fontNames;
        std::array<std::array<int32_t, 3>, 8> fonts{};
        std::array<int32_t, 32> actorVolume{}, actorMute{};
    };
    TSnapshot Take() const;
    void Put(const TSnapshot& s);
    void BuildPage();
    void Refill();
    void Changed(TControl& c);
    void ResetPage();
    void ShowPage(int32_t page);
    void MakeButtons();
    void LoadVoicePicture();
    void MoveFocus(int32_t by);
    Step Press(size_t button);
    bool Nudge(TControl& c, int32_t by);
    int32_t& Setting(std::string_view key, bool defaults) const;

    TZelConfigParts parts_;
    const TKitPainter& painter_;
    std::vector<TVoiceEntry> voices_;
    TSnapshot copy_;
    bool accepted_ = false, resetOffered_ = false;
    int32_t page_ = System, lastPage_ = System;
    int32_t voiceEntry_ = 0;
    std::vector<bool> revealed_;
    std::unique_ptr<TARGB8888> voicePicture_;
    TRect pictureArea_;
    int32_t fontSlot_ = 0;
    bool fontPage_ = false;
    std::vector<int32_t> pages_;  // the pages shown, in tab order
    TKitPanel panel_;
    TKitTabs tabs_;
    std::vector<TControl> controls_;
    std::vector<TKitButton> buttons_;
    std::vector<int32_t> buttonResults_;
    TKitTextView report_;
    TRect preview_;
    int64_t previewMs_ = 0;
    bool reportMade_ = false;
    // Focus: 0 the tabs, 1..controls the controls, then the buttons.
    size_t focus_ = 0;
    int32_t dragging_ = -1, pressed_ = -1;
    int32_t screenW_ = 800, screenH_ = 600;
    std::unique_ptr<TPadMenu> pad_;
    bool padOpen_ = false;
};

}  // namespace zel
