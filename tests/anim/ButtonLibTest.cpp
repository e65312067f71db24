// Buttons: the label each state shows (with animations that lack some of the
// labels), clicks, the check callbacks, the click countdown and the state.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AnimTestSupport.h"
#include "anim/ButtonLib.h"
#include "base/Sjis.h"
#include "storage/GameFiles.h"
#include "storage/MemoryGameFiles.h"

using namespace zel;
using namespace zeltest;

namespace {

// Each name here becomes one extra motion in ButtonAnimation, so a button built from this list has
// every state label next to main; the other lists in LabelTable leave some out to exercise the
// fallbacks.
const std::vector<std::string> kAllLabels = {"*OnMouse", "*OffMouse",       "*OnClick",         "*OnCheckClick",
                                             "*OnLock",  "*OnLockOnMouse",  "*OnLockOffMouse",  "*OffLock",
                                             "*OnCheck", "*OnCheckOnMouse", "*OnCheckOffMouse", "*OffCheck"};

// A 64 x 48 animation with "main" and the given labels.
std::vector<uint8_t> ButtonAnimation(const std::vector<std::string>& labels) {
    TABMPFile f = OneMotion({LayerAt({0}, akImage)});
    // Each label is a copy of the first motion with only its name changed, so all labels show the
    // same picture and differ only by name.
    for (const std::string& name : labels) {
        TABMPMotion m = f.motions[0];
        m.name = name;
        f.motions.push_back(m);
    }
    return Written(f);
}

class Button : public ::testing::Test {
protected:
    // A shown button over (0,0)-(64,48) with the given labels, playing label.
    std::unique_ptr<TButtonLib> Make(const std::vector<std::string>& labels, const std::string& playing = "main") {
        files.Add("b.b", ButtonAnimation(labels));
        auto b = std::make_unique<TButtonLib>(&files, res);
        EXPECT_TRUE(b->Load("b.b"));
        b->Enable();
        b->SetHitArea(0, 0, 64, 48);
        b->StartLabel(playing, true);
        b->Update(255, 10);  // the hit area follows the frame shown
        return b;
    }
    TMemoryGameFiles files;
    TAnimationResources res;
};

TEST_F(Button, LabelTable) {
    // Lacks every lock and check hover variant and *OffLock and *OffCheck, so hovering a locked
    // button must fall back to *OnLock, and leaving a lock or check must fall back to *OffMouse.
    const std::vector<std::string> noMouseVariants = {"*OnMouse", "*OffMouse", "*OnLock", "*OnCheck"};
    // Has the hover variants but no *OffMouse variants of lock or check, so leaving the pointer
    // while locked or checked falls back to *OnLock or *OnCheck.
    const std::vector<std::string> noOffVariants = {"*OnMouse",       "*OffMouse", "*OnLock",
                                                    "*OnLockOnMouse", "*OnCheck",  "*OnCheckOnMouse"};
    struct Case {
        bool locked, checked, over;
        std::string playing;
        const std::vector<std::string>* labels;
        std::string expected;
    };
    // Each row gives locked, checked, pointer over, the label playing, the labels present and the
    // label expected after SetMouse; for example, the fourth row is locked, pointer away and
    // *OnLockOnMouse playing with all labels, so it expects *OnLockOffMouse.
    const Case cases[] = {
        {true, false, false, "main", &kAllLabels, "*OnLock"},
        {true, false, true, "main", &kAllLabels, "*OnLockOnMouse"},
        {true, false, true, "main", &noMouseVariants, "*OnLock"},
        {true, false, false, "*OnLockOnMouse", &kAllLabels, "*OnLockOffMouse"},
        {true, false, false, "*OnLockOnMouse", &noOffVariants, "*OnLock"},
        {true, true, true, "main", &kAllLabels, "*OnLockOnMouse"},  // locked wins over checked
        {false, true, false, "main", &kAllLabels, "*OnCheck"},
        {false, true, true, "main", &kAllLabels, "*OnCheckOnMouse"},
        {false, true, false, "*OnCheckOnMouse", &kAllLabels, "*OnCheckOffMouse"},
        {false, true, false, "*OnCheckOnMouse", &noOffVariants, "*OnCheck"},
        {false, false, false, "*OnLockOnMouse", &kAllLabels, "*OffLock"},
        {false, false, false, "*OnLock", &noMouseVariants, "*OffMouse"},
        {false, false, false, "*OnCheck", &kAllLabels, "*OffCheck"},
        {false, false, false, "*OnCheck", &noMouseVariants, "*OffMouse"},
        {false, false, false, "*OnClick", &kAllLabels, "*OffMouse"},
        // Leaving a lock with the pointer over it ends in the hover label.
        {false, false, true, "*OnLock", &kAllLabels, "*OnMouse"},
        {false, false, true, "main", &kAllLabels, "*OnMouse"},
        {false, false, false, "main", &kAllLabels, "main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected + " from " + c.playing);
        auto b = Make(*c.labels, c.playing);
        // The state is set by the setters (which run the label logic); the
        // label playing before the pass under test is put back afterwards.
        b->SetLocked(c.locked);
        b->SetChecked(c.checked);
        // SetLocked and SetChecked may already have switched labels, so the label under test is
        // restarted and the assert confirms it.
        b->StartLabel(c.playing, true);
        ASSERT_EQ(b->LabelName(), c.playing);
        // (5,5) lies inside the 64 x 48 hit area and (100,100) outside it.
        b->SetMouse(255, c.over ? 5 : 100, c.over ? 5 : 100);
        EXPECT_EQ(b->LabelName(), c.expected);
    }
}

TEST_F(Button, LockedLabelIsNotRestartedWhilePlaying) {
    auto b = Make(kAllLabels);
    b->SetLocked(true);
    EXPECT_EQ(b->LabelName(), "*OnLock");
    // Advancing 120 ms moves the layer time off its start, so a restarted label would show a
    // different LayerTime below.
    b->Update(255, 120);
    const double t = b->Animation().LayerTime(0);
    b->SetMouse(255, 100, 100);
    EXPECT_EQ(b->Animation().LayerTime(0), t);
}

TEST_F(Button, ClicksAndCountdown) {
    auto b = Make(kAllLabels);
    int clicks = 0;
    b->onClick = [&] { ++clicks; };
    EXPECT_FALSE(b->ClickAt(255, 100, 100));  // off the button
    EXPECT_FALSE(b->ClickAt(0, 5, 5));        // a layer it is not on
    EXPECT_TRUE(b->ClickAt(255, 5, 5));
    EXPECT_EQ(b->LabelName(), "*OnClick");
    EXPECT_EQ(clicks, 1);
    // The countdown falls by one per 10 ms Update, reading 3 after the first and 0 after the
    // fourth.
    for (int left = 3; left >= 0; --left) {
        b->Update(255, 10);
        EXPECT_EQ(b->ClickCountdown(), left);
    }
    // A fifth Update leaves it at 0, not below.
    b->Update(255, 10);
    EXPECT_EQ(b->ClickCountdown(), 0);
    // A checked button plays *OnCheckClick instead of *OnClick.
    b->SetChecked(true);
    EXPECT_TRUE(b->ClickAt(255, 5, 5));
    EXPECT_EQ(b->LabelName(), "*OnCheckClick");
    // Locked: the click is ignored entirely.
    b->SetLocked(true);
    // Zeroing the countdown lets the next check show that a locked click does not start it.
    b->SetClickCountdown(0);
    EXPECT_FALSE(b->ClickAt(255, 5, 5));
    // Still 2, so the locked click did not run onClick.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(b->ClickCountdown(), 0);
    EXPECT_NE(b->LabelName(), "*OnCheckClick");
    // Disabled: likewise.
    b->SetLocked(false);
    b->Disable();
    EXPECT_FALSE(b->ClickAt(255, 5, 5));
}

TEST_F(Button, CheckCallbacksRunOncePerChange) {
    auto b = Make(kAllLabels);
    int checks = 0, unchecks = 0;
    b->onCheck = [&] { ++checks; };
    b->onUncheck = [&] { ++unchecks; };
    b->SetChecked(true);
    // A second call with the same value changes nothing, so no callback runs.
    b->SetChecked(true);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(unchecks, 0);
    b->SetChecked(false);
    b->SetChecked(false);
    EXPECT_EQ(unchecks, 1);
    EXPECT_EQ(checks, 1);
}

TEST_F(Button, StateRoundTripsAndResets) {
    auto b = Make(kAllLabels);
    b->SetChecked(true);
    b->SetLocked(true);
    b->ClickAt(255, 5, 5);  // ignored: locked
    // Set after the ignored click, so the saved record carries 3.
    b->SetClickCountdown(3);
    TMemoryStream s;
    b->SaveState(s);
    TMemoryStream plain;
    static_cast<const TMessageLib&>(*b).SaveState(plain);
    // The button's record is the message-window record followed by kButtonStateSize bytes of its
    // own.
    ASSERT_EQ(s.Size(), plain.Size() + TButtonLib::kButtonStateSize);
    const std::vector<uint8_t> bytes = s.TakeBytes();
    const size_t at = bytes.size() - TButtonLib::kButtonStateSize;
    // In that tail, the byte at offset 0 is checked, offset 1 is locked and offset 2 is the
    // countdown (3 here); every byte from offset 6 to the end must be zero.
    EXPECT_EQ(bytes[at], 1);
    EXPECT_EQ(bytes[at + 1], 1);
    EXPECT_EQ(bytes[at + 2], 3);
    for (size_t i = at + 6; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;

    // A fresh button shares the same files and resources and takes all of its state from the
    // stream.
    TButtonLib back(&files, res);
    TMemoryStream in(bytes);
    ASSERT_TRUE(back.LoadState(in));
    EXPECT_TRUE(back.Checked());
    EXPECT_TRUE(back.Locked());
    EXPECT_EQ(back.ClickCountdown(), 3);

    // A record cut inside the button bytes is refused.
    TMemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 10));
    TButtonLib other(&files, res);
    EXPECT_FALSE(other.LoadState(cut));

    // Reset clears the check, the lock and the countdown, and leaves the button instant.
    back.Reset();
    EXPECT_FALSE(back.Checked());
    EXPECT_FALSE(back.Locked());
    EXPECT_EQ(back.ClickCountdown(), 0);
    EXPECT_TRUE(back.Instant());
}

}  // namespace
