// The configuration dialog over a settings host kept in maps: what its
// controls write, that cancel puts every setting back and asks the engine to
// take the old volumes up again, the reset to the game's defaults, and the
// character-voice page's reveal rule.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "KitEvents.h"
#include "base/AtomicFile.h"
#include "base/Sjis.h"
#include "graphics/ARGB8888Lib.h"
#include "platform/Dialogs.h"
#include "screens/ZelConfigLib.h"
#include "scriptdata/ConfigCommands.h"
#include "storage/MemoryGameFiles.h"

using namespace zel;

namespace {

// A host with separate live and shipped maps; the defaults flag picks one. Every key starts at 0
// in both, then BGMVolume (200 live, 255 shipped), MessageSpeed (20 against 30) and FPSLimit (40
// live only) differ. There are 8 font slots of three values each, and all 32 speaker volumes start
// at 255.
class TSettings final : public IConfigHost {
public:
    std::map<std::string, int32_t> live, shipped;
    std::array<std::string, 8> names, defaultNames;
    std::array<std::array<int32_t, 3>, 8> values{}, defaultValues{};
    std::array<int32_t, 32> volume{}, mute{}, defaultVolume{}, defaultMute{};
    std::array<std::string, 3> texts;
    TSettings() {
        for (const char* k : {"FullScreen",       "ColorMode",        "FPSLimit",     "Interlace",
                              "StreamLength",     "CacheSize",        "UseGamePad",   "MovieDecoder",
                              "CRCCheck",         "SurfaceMemory",    "TaskTrayMode", "ForceDirectSoundMode",
                              "BGMVolume",        "VOICEVolume",      "SEVolume",     "BGMMute",
                              "VOICEMute",        "SEMute",           "MessageSpeed", "MessageAlpha",
                              "AutoPlayWaitTime", "AutoPlayClickTime"})
            live[k] = shipped[k] = 0;
        live["BGMVolume"] = 200;
        shipped["BGMVolume"] = 255;
        live["MessageSpeed"] = 20;
        shipped["MessageSpeed"] = 30;
        live["FPSLimit"] = 40;
        volume.fill(255);
        defaultVolume.fill(255);
    }
    // Returns nullptr for unknown keys. The pointer stays valid while the map grows, because
    // std::map never moves its nodes.
    int32_t* Setting(std::string_view key, bool defaults) override {
        auto& m = defaults ? shipped : live;
        const auto it = m.find(std::string(key));
        return it == m.end() ? nullptr : &it->second;
    }
    std::string& FontName(int slot, bool defaults) override { return (defaults ? defaultNames : names)[size_t(slot)]; }
    int32_t& FontValue(int slot, int which, bool defaults) override {
        return (defaults ? defaultValues : values)[size_t(slot)][size_t(which)];
    }
    // No speaker name maps to an actor, so the voice page depends only on its data file.
    int Speaker(std::string_view) const override { return -1; }
    int32_t& SpeakerVolume(int s, bool defaults) override { return (defaults ? defaultVolume : volume)[size_t(s)]; }
    int32_t& SpeakerMute(int s, bool defaults) override { return (defaults ? defaultMute : mute)[size_t(s)]; }
    std::string& Text(int which) override { return texts[size_t(which)]; }
};

using kittest::Key;
// A function pointer, so Click(kind, x, y) reads like Key(k).
constexpr auto Click = &kittest::Mouse;

// Files must be added before Make, because Make hands `files` to the dialog. `lives` records every
// live-apply request the dialog sends.
struct Fixture {
    TSettings settings;
    zeltest::TMemoryGameFiles files;
    TScriptedDialogHost dialogs;
    std::vector<TConfigLive> lives;
    TKitPainter painter{nullptr};
    std::unique_ptr<TZelConfig> dialog;
    // Each message key is returned as its own text, so the dialogs the test sees carry the bare
    // key, such as "CONFIGRESET_Text". By default `revealed` is empty.
    void Make(std::function<bool(const std::string&)> revealed = {}) {
        TZelConfigParts p;
        p.settings = &settings;
        p.files = &files;
        p.dialogs = &dialogs;
        p.message = [](std::string_view key) { return std::string(key); };
        p.live = [this](TConfigLive l) { lives.push_back(l); };
        p.revealed = std::move(revealed);
        dialog = std::make_unique<TZelConfig>(std::move(p), painter);
        dialog->Layout(800, 600);
    }
    // Presses the button with this caption (UTF-8) with the pointer.
    TZelConfig::Step Press(const char* caption) {
        for (const TKitButton& b : dialog->Buttons())
            if (b.caption == Sj(caption)) {
                // 2 px inside the top-left corner. Down and then Up over the same point make a
                // press.
                const int32_t x = b.rect.left + 2, y = b.rect.top + 2;
                dialog->Handle(Click(TKitEvent::Down, x, y));
                return dialog->Handle(Click(TKitEvent::Up, x, y));
            }
        ADD_FAILURE() << "no button " << caption;
        return TZelConfig::Step::Running;
    }
    // Drags the slider of row `row` to the right end of its track.
    void SlideToEnd(size_t row, int32_t fraction1024 = 1024) {
        // The test takes the track to be inset 6 px at each end. With a 212 px row and fraction
        // 512: x = left + 6 + 200 * 512 / 1024 = left + 106, which is the middle of the track.
        const TRect r = dialog->Rows().at(row).rect;
        const int32_t x = r.left + 6 + (r.Width() - 12) * fraction1024 / 1024;
        dialog->Handle(Click(TKitEvent::Down, x, r.top + 2));
        dialog->Handle(Click(TKitEvent::Up, x, r.top + 2));
    }
};

TEST(ZelConfig, CancelPutsBackEverySettingAndTheLiveVolumes) {
    Fixture f;
    f.Make();
    f.dialog->Open(TZelConfig::Volume);
    ASSERT_EQ(f.dialog->CurrentPage(), TZelConfig::Volume);
    f.SlideToEnd(0, 512);  // the music slider to the middle
    const int32_t moved = f.settings.live["BGMVolume"];
    // Half of the 0..255 range is about 128; the tolerance of 2 allows for the pixel rounding.
    EXPECT_NEAR(moved, 128, 2);
    ASSERT_FALSE(f.lives.empty());  // the volumes apply at once
    EXPECT_EQ(f.lives.back(), TConfigLive::Volumes);
    // Shown as a rounded percentage of 255. For 128: (12800 + 127) / 255 = 50, so "50 ％".
    EXPECT_EQ(f.dialog->Rows()[0].shown, Sj(std::to_string((moved * 100 + 127) / 255) + " ％"));
    // Another page's setting, by keyboard: Page Down to the message page,
    // focus on the speed slider, Right.
    f.dialog->Handle(Key(kitkey::PageDown));
    // With no voice table the voice page is hidden, so Page Down goes straight from the volume
    // page to the message page.
    ASSERT_EQ(f.dialog->CurrentPage(), TZelConfig::Message);
    f.dialog->Handle(Key(kitkey::Right));
    // One Right press moves the speed by 5, from 20 to 25.
    EXPECT_EQ(f.settings.live["MessageSpeed"], 25);
    EXPECT_EQ(f.Press("キャンセル"), TZelConfig::Step::Done);
    f.dialog->Close();
    EXPECT_FALSE(f.dialog->Accepted());
    EXPECT_EQ(f.settings.live["BGMVolume"], 200);
    EXPECT_EQ(f.settings.live["MessageSpeed"], 20);
    // Opened again: the page shown last.
    f.dialog->Open(-1);
    EXPECT_EQ(f.dialog->CurrentPage(), TZelConfig::Message);
}

TEST(ZelConfig, AcceptKeepsTheSettingsAndEscOrTheRightButtonCancel) {
    // how 0 presses 設定, how 1 sends Esc, and how 2 sends a Down with key 1, the right mouse
    // button. Every one of them ends the dialog, but only how 0 keeps the slid value.
    for (int how = 0; how < 3; ++how) {
        Fixture f;
        f.Make();
        f.dialog->Open(TZelConfig::Message);
        f.SlideToEnd(0);
        EXPECT_EQ(f.settings.live["MessageSpeed"], 100);
        TZelConfig::Step s = TZelConfig::Step::Running;
        if (how == 0) s = f.Press("設定");
        if (how == 1) s = f.dialog->Handle(Key(kitkey::Esc));
        if (how == 2) {
            TKitEvent right(TKitEvent::Down);
            right.key = 1;
            s = f.dialog->Handle(right);
        }
        ASSERT_EQ(s, TZelConfig::Step::Done) << how;
        f.dialog->Close();
        EXPECT_EQ(f.settings.live["MessageSpeed"], how == 0 ? 100 : 20) << how;
    }
}

TEST(ZelConfig, ChoicesMapToTheStoredValues) {
    Fixture f;
    f.Make();
    f.dialog->Open(TZelConfig::System);
    // A pointer Down near the right end of a row steps its choice forward once; near the left end
    // it steps back. `steps` counts the presses and its sign gives the end.
    struct Case {
        size_t row;
        const char* key;
        int32_t steps, want;
    } cases[] = {
        {0, "CacheSize", 3, 3 * 0xA00000},                          // item i <-> i x 10 MiB
        {0, "CacheSize", 9, 4 * 0xA00000},                          // stops at the last item
        {1, "FullScreen", 1, 1},           {4, "FPSLimit", 1, 60},  // item i <-> 20 + 20 i
        {4, "FPSLimit", -2, 20},
    };
    for (const Case& c : cases) {
        const TRect r = f.dialog->Rows().at(c.row).rect;
        const int32_t x = c.steps > 0 ? r.right - 4 : r.left + 4;
        // A Down alone steps the choice; no Up is needed.
        for (int i = 0; i < std::abs(c.steps); ++i) f.dialog->Handle(Click(TKitEvent::Down, x, r.top + 2));
        EXPECT_EQ(f.settings.live[c.key], c.want) << c.key << " " << c.steps;
    }
}

TEST(ZelConfig, ResetOnlyWithTheDefaultsFileAndOnlyAfterYes) {
    Fixture without;
    without.Make();
    // Without System\etc\config.txt the reset button is not offered at all.
    for (const TKitButton& b : without.dialog->Buttons()) EXPECT_NE(b.caption, Sj("初期設定に戻す"));

    Fixture f;
    f.files.Add("System\\etc\\config.txt", "BGMVolume=255\r\n");
    f.Make();
    f.dialog->Open(TZelConfig::Volume);
    // The queued answer 0 is taken by the next question; any later question gets the host's
    // default answer, yes.
    f.dialogs.QueueAnswer(0);  // no: nothing changes
    f.Press("初期設定に戻す");
    EXPECT_EQ(f.settings.live["BGMVolume"], 200);
    f.Press("初期設定に戻す");  // yes (the host's default answer)
    EXPECT_EQ(f.settings.live["BGMVolume"], 255);
    // 255 gives (25500 + 127) / 255 = 100.
    EXPECT_EQ(f.dialog->Rows()[0].shown, Sj("100 ％"));
    // Both presses asked the question, the declined one included.
    ASSERT_EQ(f.dialogs.History().size(), 2u);
    EXPECT_EQ(f.dialogs.History()[1].text, "CONFIGRESET_Text");
    // Only this page's settings: the message speed stays.
    EXPECT_EQ(f.settings.live["MessageSpeed"], 20);
}

// The test comments read each table line as name, hidden name, picture, hidden picture and an
// optional reveal variable. gui[0] has no variable, and the `revealed` callback below is true only
// for "metAoi", so metRen stays unrevealed.
TEST(ZelConfig, VoicePageShowsRevealedNamesAndEditsThatActor) {
    Fixture f;
    f.files.Add("System\\Voice\\VoiceData.dat",
                Sj("gui[0]=葵,？？？,aoi.png,who.png,\r\ngui[3]=蓮,？？？,ren.png,who.png,metRen\r\n"));
    std::string aoi, who;  // an 80 x 30 and a 40 x 20 picture
    // The two pictures differ in width (80 and 40), so the width shows which one the page loaded.
    ASSERT_TRUE(ReadWholeFile(ZEL_SOURCE_DIR "/tests/games/menu/system/Menu/save.png", aoi));
    ASSERT_TRUE(ReadWholeFile(ZEL_SOURCE_DIR "/tests/games/images/pic.png", who));
    f.files.Add("system\\voice\\aoi.png", aoi);
    f.files.Add("system\\voice\\who.png", who);
    f.Make([](const std::string& var) { return var == "metAoi"; });
    ASSERT_TRUE(f.dialog->PageShown(TZelConfig::Voice));
    f.dialog->Open(TZelConfig::Voice);
    ASSERT_EQ(f.dialog->CurrentPage(), TZelConfig::Voice);
    // No variable: revealed, with its own picture. metRen is not 1: the
    // alternative name and picture.
    EXPECT_EQ(f.dialog->Rows()[0].shown, Sj("葵"));
    ASSERT_NE(f.dialog->VoicePicture(), nullptr);
    EXPECT_EQ(f.dialog->VoicePicture()->Width(), 80);
    const TRect whoRow = f.dialog->Rows()[0].rect;
    // A press at the right end of the actor row steps from entry 0 to entry 3, the next entry in
    // the table.
    f.dialog->Handle(Click(TKitEvent::Down, whoRow.right - 4, whoRow.top + 2));
    EXPECT_EQ(f.dialog->Rows()[0].shown, Sj("？？？"));
    ASSERT_NE(f.dialog->VoicePicture(), nullptr);
    EXPECT_EQ(f.dialog->VoicePicture()->Width(), 40);
    // The mute box edits actor 3's mute.
    const TRect mute = f.dialog->Rows()[2].rect;
    f.dialog->Handle(Click(TKitEvent::Down, mute.left + 2, mute.top + 2));
    // The mute box writes the selected actor's slot, 3; slot 0 stays 0.
    EXPECT_EQ(f.settings.mute[3], 1);
    EXPECT_EQ(f.settings.mute[0], 0);

    Fixture none;
    none.Make();
    EXPECT_FALSE(none.dialog->PageShown(TZelConfig::Voice));
    // A request for a hidden page falls back to the volume page.
    none.dialog->Open(TZelConfig::Voice);  // request 20 without a table: the volume page
    EXPECT_EQ(none.dialog->CurrentPage(), TZelConfig::Volume);
}

TEST(ZelConfig, KeyboardAloneReachesEveryControlAndTheButtons) {
    Fixture f;
    f.Make();
    f.dialog->Open(TZelConfig::Volume);
    // Focus starts on the first control: Down twice reaches the effects slider.
    f.dialog->Handle(Key(kitkey::Down));
    f.dialog->Handle(Key(kitkey::Down));
    f.dialog->Handle(Key(kitkey::Left));
    EXPECT_EQ(f.settings.live["SEVolume"], 0);  // already at 0: stays
    f.dialog->Handle(Key(kitkey::Right));
    // Left at 0 stays at 0. One Right raises a volume by 12, so 0 becomes 12 and, below, 200
    // becomes 212.
    EXPECT_EQ(f.settings.live["SEVolume"], 12);
    // Down to the buttons: 設定 then キャンセル; Enter presses.
    f.dialog->Handle(Key(kitkey::Down));
    f.dialog->Handle(Key(kitkey::Down));
    EXPECT_EQ(f.dialog->Handle(Key(kitkey::Enter)), TZelConfig::Step::Done);
    EXPECT_FALSE(f.dialog->Accepted());
    f.dialog->Close();
    EXPECT_EQ(f.settings.live["SEVolume"], 0);
    // Enter on a control presses the default button, 設定.
    f.dialog->Open(TZelConfig::Volume);
    // After reopening, focus is back on the first control, the music slider, so Right moves
    // BGMVolume and not SEVolume.
    f.dialog->Handle(Key(kitkey::Right));
    EXPECT_EQ(f.dialog->Handle(Key(kitkey::Enter)), TZelConfig::Step::Done);
    EXPECT_TRUE(f.dialog->Accepted());
    f.dialog->Close();
    EXPECT_EQ(f.settings.live["BGMVolume"], 212);
}

TEST(ZelConfig, InfoPageShowsTheReportRefreshesAndCopiesIt) {
    Fixture f;
    int built = 0;
    std::string copied;
    f.Make();
    // The dialog from Make has no report callback, so it has no information page.
    EXPECT_FALSE(f.dialog->PageShown(TZelConfig::Info));  // no report: no page
    TZelConfigParts p;
    p.settings = &f.settings;
    p.report = [&built] { return "Report " + std::to_string(++built) + "\r\nsecond line"; };
    p.copy = [&copied](const std::string& sjis) { copied = sjis; };
    // These parts have no files or dialog host, which the information page does not need.
    f.dialog = std::make_unique<TZelConfig>(std::move(p), f.painter);
    f.dialog->Layout(800, 600);
    f.dialog->Open(TZelConfig::Info);
    ASSERT_EQ(f.dialog->CurrentPage(), TZelConfig::Info);
    // The report is split on "\r\n" into lines; the page has no rows.
    EXPECT_TRUE(f.dialog->Rows().empty());
    ASSERT_EQ(f.dialog->Report().Lines().size(), 2u);
    EXPECT_EQ(f.dialog->Report().Lines()[0], "Report 1");
    // Shown again: the same report until "更新".
    f.dialog->Handle(Key(kitkey::PageUp));
    // Leaving the page and coming back does not rebuild the report; `built` stays 1 until 更新 is
    // pressed.
    f.dialog->Handle(Key(kitkey::PageDown));
    EXPECT_EQ(built, 1);
    f.Press("更新");
    EXPECT_EQ(f.dialog->Report().Lines()[0], "Report 2");
    f.Press("クリップボードにコピー");
    // Each line is copied with "\r\n" after it, the last one included.
    EXPECT_EQ(copied, "Report 2\r\nsecond line\r\n");
    // Copying is no answer: the dialog stays open.
    EXPECT_EQ(f.Press("設定"), TZelConfig::Step::Done);
}

TEST(ZelConfig, FontPageWhenTheGameShowsItEditsOneSlotAtATime) {
    Fixture hidden;
    hidden.Make();
    EXPECT_FALSE(hidden.dialog->PageShown(TZelConfig::Font));

    Fixture f;
    // The line "show=Enable" in fontdata.dat is what makes the font page appear.
    f.files.Add("System\\Font\\fontdata.dat", "show=Enable\r\n");
    f.settings.names[1] = "IPAGothic";
    // Slot 1 holds anti-alias level 1, style bits 6 and colour 0x123456.
    f.settings.values[1] = {1, 6, 0x123456};  // AA 1, shadow and outline
    TZelConfigParts p;
    p.settings = &f.settings;
    p.files = &f.files;
    p.dialogs = &f.dialogs;
    // Only slot 1 has font choices; the other slots get an empty list.
    p.fontChoices = [](int slot) {
        return slot == 1 ? std::vector<std::string>{"IPAMincho", "ipagothic"} : std::vector<std::string>{};
    };
    f.dialog = std::make_unique<TZelConfig>(std::move(p), f.painter);
    f.dialog->Layout(800, 600);
    ASSERT_TRUE(f.dialog->PageShown(TZelConfig::Font));
    f.dialog->Open(TZelConfig::Font);
    ASSERT_EQ(f.dialog->CurrentPage(), TZelConfig::Font);
    auto clickRight = [&](size_t row) {
        const TRect r = f.dialog->Rows().at(row).rect;
        f.dialog->Handle(Click(TKitEvent::Down, r.right - 4, r.top + 2));
    };
    // Row 0 selects the slot; one step right moves from slot 0 to slot 1.
    clickRight(0);                                      // slot 1
    EXPECT_EQ(f.dialog->Rows()[1].shown, "ipagothic");  // the list's spelling of the slot's name
    const TRect name = f.dialog->Rows()[1].rect;
    // A press at the left end of the name row steps back through the list, to "IPAMincho".
    f.dialog->Handle(Click(TKitEvent::Down, name.left + 4, name.top + 2));
    EXPECT_EQ(f.settings.names[1], "IPAMincho");
    const TRect bold = f.dialog->Rows()[2].rect;
    // The bold box adds bit 1 to the style: 6 | 1 = 7.
    f.dialog->Handle(Click(TKitEvent::Down, bold.left + 2, bold.top + 2));
    EXPECT_EQ(f.settings.values[1][1], 7);  // bold added, the other style bits kept
    // A step right on row 3 raises the anti-alias level from 1 to 2.
    clickRight(3);
    EXPECT_EQ(f.settings.values[1][0], 2);
    // The colour picker of this host cancels: the colour stays.
    f.Press("色変更");
    // With a cancelled colour picker, the stored colour stays unchanged.
    EXPECT_EQ(f.settings.values[1][2], 0x123456);
    EXPECT_EQ(f.settings.names[0], "");  // slot 0 untouched
    // Esc cancels, so the name and the style go back to their values from when the dialog opened.
    f.dialog->Handle(Key(kitkey::Esc));
    f.dialog->Close();
    EXPECT_EQ(f.settings.names[1], "IPAGothic");
    EXPECT_EQ(f.settings.values[1][1], 6);
}

TEST(ZelConfig, MessagePreviewTypesAtTheTextSpeedThenBlinksThroughTheWait) {
    Fixture f;
    f.Make();
    f.settings.live["MessageSpeed"] = 20;
    f.settings.live["AutoPlayWaitTime"] = 10;
    // The preview types 15 characters at 20 ms each, so it is complete at 300 ms. It then waits 15
    // × 10 + 1000 = 1150 ms, while the cursor blinks between "_" and ".", and it starts again
    // empty at 300 + 1150 = 1450.
    f.settings.live["AutoPlayClickTime"] = 1000;  // the wait: 15 x 10 + 1000 ms
    f.dialog->Open(TZelConfig::Message);
    struct Case {
        int32_t at;
        const char* text;
    } cases[] = {{0, ""},
                 {19, ""},
                 {20, ">"},
                 {299, ">>>>>>>>>>>>>>"},
                 {300, ">>>>>>>>>>>>>>>_"},
                 {550, ">>>>>>>>>>>>>>>."},
                 {1449, ">>>>>>>>>>>>>>>_"},
                 {1450, ""}};
    int32_t now = 0;
    for (const Case& c : cases) {
        // Tick takes the time passed since the last tick, so each case passes the difference from
        // the previous time and not the absolute time.
        f.dialog->Tick(c.at - now);
        now = c.at;
        EXPECT_EQ(f.dialog->PreviewText(), c.text) << c.at;
    }
}

}  // namespace
