// The pad settings window and its file: what a damaged file gives, what OK
// writes and hands to the input, what cancel leaves alone, and the reset
// questions of its two pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KitEvents.h"
#include "base/AtomicFile.h"
#include "base/Sjis.h"
#include "platform/Dialogs.h"
#include "screens/PadMenuLib.h"
#include "screens/StartupMenuLib.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

// Each case parses a whole file and checks only the speed, the dead zone and the buttons of
// MouseLeft and KeyEsc. Keys match in any case and around spaces, and a leading $ reads hex, so
// "speed = $190" gives 0x190 = 400. Numbers past either end are clamped, and anything unreadable
// keeps that value's default.
TEST(PadSettingsFile, ValuesReadOrFallBackToTheDefaults) {
    const TPadSettings d;
    struct Case {
        const char* text;
        int32_t speed, deadZone;
        // The buttons expected for MouseLeft and KeyEsc after parsing.
        TPadButton left, esc;
    } cases[] = {
        {"", d.speed, d.deadZone, TPadButton::A, TPadButton::Start},
        {"Speed=800\r\nDeadZone=35\r\nMouseLeft=X\r\nKeyEsc=none\r\n", 800, 35, TPadButton::X, TPadButton::None},
        {"speed = $190\nDEADZONE=5\nmouseleft=righttrigger\n", 400, 5, TPadButton::RightTrigger, TPadButton::Start},
        // Out of range: brought into it.
        {"Speed=99999999999\nDeadZone=-4\n", TPadSettings::kMaxSpeed, 0, TPadButton::A, TPadButton::Start},
        {"Speed=1\nDeadZone=100\n", TPadSettings::kMinSpeed, TPadSettings::kMaxDeadZone, TPadButton::A,
         TPadButton::Start},
        // Not numbers, unknown buttons, the d-pad (the arrows): the defaults.
        {"Speed=fast\nDeadZone=12%\nMouseLeft=triangle\nKeyEsc=up\n", d.speed, d.deadZone, TPadButton::A,
         TPadButton::Start},
        {"Speed=\nDeadZone=$\nMouseLeft=\n\x83\x5C=\x95\x5C\n", d.speed, d.deadZone, TPadButton::A, TPadButton::Start},
    };
    // A button named in the file leaves the action that had it by default.
    TPadSettings moved = ParsePadSettings("MouseLeft=x\nKeyEnter=y\nKeySpace=y\n");
    // KeyCtrl ends with no button because the file gives its default button to another action. Y,
    // which the file names for two actions, stays with both, and MouseRight keeps B because the
    // file never names B.
    EXPECT_EQ(moved.Button(TPadAction::KeyCtrl), TPadButton::None);
    EXPECT_EQ(moved.Button(TPadAction::KeyEnter), TPadButton::Y);
    EXPECT_EQ(moved.Button(TPadAction::KeySpace), TPadButton::Y) << "both given in the file: both play";
    EXPECT_EQ(moved.Button(TPadAction::MouseRight), TPadButton::B);
    // The text itself is streamed on failure, so a failing case names its input.
    for (const Case& c : cases) {
        const TPadSettings s = ParsePadSettings(c.text);
        EXPECT_EQ(s.speed, c.speed) << c.text;
        EXPECT_EQ(s.deadZone, c.deadZone) << c.text;
        EXPECT_EQ(s.Button(TPadAction::MouseLeft), c.left) << c.text;
        EXPECT_EQ(s.Button(TPadAction::KeyEsc), c.esc) << c.text;
    }
}

// The file goes in a per-process temp folder, so parallel runs of the test program do not share
// it.
TEST(PadSettingsFile, RoundTripKeepsForeignLinesAndAMissingFileIsTheDefaults) {
    const fs::path dir = fs::temp_directory_path() / ("zel_padfile_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "config_pad.txt").string();
    // A file that does not exist yet loads as the default settings rather than failing.
    EXPECT_EQ(LoadPadSettingsFile(file), TPadSettings());
    ASSERT_TRUE(AtomicWriteFile(file, "; the author's note\r\nSpeed=700\r\nOther=1\r\n"));
    TPadSettings s = LoadPadSettingsFile(file);
    EXPECT_EQ(s.speed, 700);
    s.deadZone = 42;
    s.Button(TPadAction::WheelUp) = TPadButton::None;
    s.Button(TPadAction::KeyEnter) = TPadButton::Guide;
    ASSERT_TRUE(SavePadSettingsFile(s, file));
    EXPECT_EQ(LoadPadSettingsFile(file), s);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text));
    // rfind at position 0 only matches at the start, so this checks that the known values come
    // first, in a fixed order: Speed, DeadZone, then MouseLeft with its button in lower case, each
    // ending in CRLF.
    EXPECT_EQ(text.rfind("Speed=700\r\nDeadZone=42\r\nMouseLeft=a\r\n", 0), 0u) << text;
    // The comment line and the unknown Other key from the loaded file must survive the save, as
    // well as the changed buttons.
    for (const char* line : {"WheelUp=none\r\n", "KeyEnter=guide\r\n", "; the author's note\r\n", "Other=1\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // Searching from position 1 skips the leading Speed line, so any hit would be a second Speed
    // line left over from the old text.
    EXPECT_EQ(text.find("Speed=", 1), std::string::npos) << "one Speed line: " << text;
    fs::remove_all(dir);
}

// The questions asked, answered from a queue (yes when it is empty).
struct TAnswers {
    // A question with no queued answer is answered yes, and History keeps every question asked, in
    // order.
    TScriptedDialogHost host;
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        // Only each question's text is kept, which is what the reset test compares.
        for (const auto& s : host.History()) out.push_back(s.text);
        return out;
    }
};

// A shorter name for the mouse event maker, reading as "at x, y".
constexpr auto At = &kittest::Mouse;

// A press and release at one point inside r. It lands 4 pixels in from the left edge, or 4 from
// the right edge when right is set, and 2 below the top. On a button row, that left or right end
// picks the step direction.
void Click(TPadMenu& m, const TRect& r, bool right = false) {
    const int32_t x = right ? r.right - 4 : r.left + 4, y = r.top + 2;
    m.Handle(At(TKitEvent::Down, x, y));
    m.Handle(At(TKitEvent::Up, x, y));
}

using kittest::Key;

// Each test gets a fresh temp folder for config_pad.txt. applied records every settings value the
// menu hands to the input, so a test can tell whether OK ran.
struct TWindowFixture : ::testing::Test {
    fs::path dir;
    std::string file;
    TAnswers answers;
    std::vector<TPadSettings> applied;
    TKitPainter painter{nullptr};
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zel_padmenu_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "config_pad.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The settings file, the question host and the callback that appends to applied.
    TPadMenuParts Parts() {
        return {file, &answers.host, [this](const TPadSettings& s) { applied.push_back(s); }};
    }
};

TEST_F(TWindowFixture, DraggingTheSpeedAndOkWritesTheFileAndAppliesIt) {
    TPadMenu m(Parts(), painter);
    m.Layout(800, 600);
    m.Open();
    EXPECT_EQ(m.Panel().title, Sj("ボタン設定"));
    std::vector<TPadMenu::TRow> rows = m.Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].shown, "(500pix/sec)");
    EXPECT_EQ(rows[1].shown, Sj("20 ％"));
    // The speed slider dragged to its right end, the dead zone to its left.
    m.Handle(At(TKitEvent::Down, rows[0].rect.left + 2, rows[0].rect.top + 2));
    m.Handle(At(TKitEvent::Move, rows[0].rect.right + 50, rows[0].rect.top + 2));
    m.Handle(At(TKitEvent::Up, rows[0].rect.right + 50, rows[0].rect.top + 2));
    m.Handle(At(TKitEvent::Down, rows[1].rect.left - 30, rows[1].rect.top + 2));
    Click(m, rows[1].rect);
    EXPECT_EQ(m.Settings().speed, TPadSettings::kMaxSpeed);
    EXPECT_EQ(m.Settings().deadZone, 0);
    EXPECT_EQ(m.Rows()[0].shown, "(2000pix/sec)");
    // The left button steps from A to B; the shortcut page's Esc key to none.
    Click(m, rows[2].rect, true);
    EXPECT_EQ(m.Rows()[2].shown, "B");
    m.Handle(Key(kitkey::PageDown));
    ASSERT_EQ(m.CurrentPage(), TPadMenu::Shortcut);
    EXPECT_EQ(m.Rows()[1].label, Sj("Esc キー"));
    // The Esc row starts at Start, and these eleven presses on its left end step it round to none.
    Click(m, m.Rows()[1].rect);
    for (int i = 0; i < 10; ++i) Click(m, m.Rows()[1].rect);
    EXPECT_EQ(m.Rows()[1].shown, Sj("なし"));
    EXPECT_TRUE(applied.empty()) << "nothing reaches the input before OK";
    EXPECT_FALSE(fs::exists(file));
    // Buttons()[1] is OK here. In the other tests [0] is the reset button and [2] is cancel.
    Click(m, m.Buttons()[1].rect);
    ASSERT_TRUE(m.Accepted());
    // The file is written and applied only when the accepted window is closed, so applied stays
    // empty until this call.
    EXPECT_TRUE(m.Close());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].speed, 2000);
    EXPECT_EQ(applied[0].Button(TPadAction::MouseLeft), TPadButton::B);
    EXPECT_EQ(applied[0].Button(TPadAction::KeyEsc), TPadButton::None);
    // The right button's default B was taken by the left button, so it is left with none.
    EXPECT_EQ(applied[0].Button(TPadAction::MouseRight), TPadButton::None)
        << "B, now the left button, is no longer the untouched right button too";
    EXPECT_EQ(LoadPadSettingsFile(file), applied[0]);
    // Opened again, it shows what the file holds.
    m.Open();
    EXPECT_EQ(m.Rows()[0].shown, "(2000pix/sec)");
    EXPECT_EQ(m.Rows()[2].shown, "B");
}

TEST_F(TWindowFixture, CancelWritesNothingAndAppliesNothing) {
    ASSERT_TRUE(AtomicWriteFile(file, "Speed=300\r\n"));
    // Three ways to cancel: Esc, a press with key 1 (the right mouse button), and the cancel
    // button.
    for (int how = 0; how < 3; ++how) {
        TPadMenu m(Parts(), painter);
        m.Layout(640, 480);
        m.Open();
        EXPECT_EQ(m.Rows()[0].shown, "(300pix/sec)");
        // The speed slider starts focused, and Right steps it by 50, so 300 becomes 350.
        m.Handle(Key(kitkey::Right));  // the speed slider has the focus
        EXPECT_EQ(m.Settings().speed, 350);
        TPadMenu::Step step = TPadMenu::Step::Running;
        if (how == 0) step = m.Handle(Key(kitkey::Esc));
        if (how == 1) {
            TKitEvent right(TKitEvent::Down);
            right.key = 1;
            step = m.Handle(right);
        }
        if (how == 2) {
            Click(m, m.Buttons()[2].rect);
            step = TPadMenu::Step::Done;
        }
        EXPECT_EQ(step, TPadMenu::Step::Done);
        EXPECT_FALSE(m.Accepted());
        // Closing without acceptance must leave the file byte for byte as written and call
        // nothing.
        m.Close();
    }
    EXPECT_TRUE(applied.empty());
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text));
    EXPECT_EQ(text, "Speed=300\r\n");
}

TEST_F(TWindowFixture, ResetAsksItsPagesQuestionAndPutsBackThatPagesKeysOnly) {
    ASSERT_TRUE(AtomicWriteFile(file, "Speed=900\nMouseLeft=y\nKeyEsc=guide\n"));
    TPadMenu m(Parts(), painter);
    m.Layout(800, 600);
    m.Open();
    // The queued 0 answers no, and the settings stay as loaded.
    answers.host.QueueAnswer(0);  // no: nothing changes
    Click(m, m.Buttons()[0].rect);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0], Sj("マウスのキー設定を初期設定に戻します。宜しいですか？"));
    EXPECT_EQ(m.Settings().Button(TPadAction::MouseLeft), TPadButton::Y);
    // The queue is now empty, so the second question is answered yes and the reset goes through.
    Click(m, m.Buttons()[0].rect);
    EXPECT_EQ(m.Settings().Button(TPadAction::MouseLeft), TPadButton::A);
    EXPECT_EQ(m.Rows()[2].shown, "A");
    // The reset touches only the current page's actions, so the shortcut page's Esc keeps Guide.
    EXPECT_EQ(m.Settings().Button(TPadAction::KeyEsc), TPadButton::Guide) << "the other page's keys stay";
    EXPECT_EQ(m.Settings().speed, 900) << "the speed is no key";
    m.Handle(Key(kitkey::PageDown));
    Click(m, m.Buttons()[0].rect);
    // Both mouse-page questions are in the history, so the shortcut page's question is the third.
    ASSERT_EQ(answers.Asked().size(), 3u);
    EXPECT_EQ(answers.Asked()[2], Sj("ショートカットのキー設定を初期設定に戻します。宜しいですか？"));
    EXPECT_EQ(m.Settings().Button(TPadAction::KeyEsc), TPadButton::Start);
}

// The start-up dialog's game-pad page opens the window with "ボタン設定";
// the window takes the events until it closes, and the dialog goes on.
TEST_F(TWindowFixture, TheStartupPadPageOpensTheWindow) {
    TZelConfigParts parts;
    // The factory lets the start-up menu build the pad window with its own painter.
    parts.padMenu = [this](const TKitPainter& p) { return std::make_unique<TPadMenu>(Parts(), p); };
    TStartupMenu menu(parts, painter);
    menu.Layout(800, 600);
    menu.Open(TZelConfig::GamePad);
    const TKitButton* open = nullptr;
    for (const TKitButton& b : menu.Buttons())
        if (b.caption == Sj("ボタン設定")) open = &b;
    ASSERT_NE(open, nullptr);
    const TRect r = open->rect;
    menu.Handle(At(TKitEvent::Down, r.left + 2, r.top + 2));
    // The dialog keeps running while the pad window is open. Later events go to that window.
    EXPECT_EQ(menu.Handle(At(TKitEvent::Up, r.left + 2, r.top + 2)), TZelConfig::Step::Running);
    const TPadMenu* pad = menu.PadMenu();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(menu.Handle(Key(kitkey::Right)), TZelConfig::Step::Running);
    // The default 500 plus one step of 50.
    EXPECT_EQ(pad->Settings().speed, 550);
    // Enter accepts the pad window, which closes, applies once and writes 550. The start-up dialog
    // itself goes on running.
    EXPECT_EQ(menu.Handle(Key(kitkey::Enter)), TZelConfig::Step::Running) << "Enter is the window's OK";
    EXPECT_EQ(menu.PadMenu(), nullptr);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(LoadPadSettingsFile(file).speed, 550);
    // Without a pad window to make, the page has no such button.
    TStartupMenu plain(TZelConfigParts{}, painter);
    plain.Layout(800, 600);
    plain.Open(TZelConfig::GamePad);
    for (const TKitButton& b : plain.Buttons()) EXPECT_NE(b.caption, Sj("ボタン設定"));
}

}  // namespace
