// The game pad as the engine plays it: buttons through the assignments, the
// d-pad as arrows, the stick moving the pointer at the set speed outside the
// dead zone.
#include <gtest/gtest.h>

#include "platform/LiveInput.h"
#include "platform/PadInput.h"

using namespace zel;

namespace {

TEST(PadInput, ButtonsPlayWhatTheyAreAssigned) {
    TLiveInput live;
    TPadInput pad(live);
    pad.Button(TPadButton::A, true);
    EXPECT_TRUE(live.down[1]) << "A is the left button by default";
    pad.Button(TPadButton::A, false);
    EXPECT_FALSE(live.down[1]);
    TPadSettings s;
    s.Button(TPadAction::MouseLeft) = TPadButton::X;
    s.Button(TPadAction::KeyCtrl) = TPadButton::None;
    s.Button(TPadAction::KeyEnter) = TPadButton::A;
    pad.Button(TPadButton::Y, true);
    pad.SetSettings(s);
    EXPECT_FALSE(live.down[32]) << "new settings let go of what the old ones held";
    pad.Button(TPadButton::X, true);
    EXPECT_TRUE(live.down[1]);
    EXPECT_FALSE(live.down[17]);
    pad.Button(TPadButton::A, true);
    EXPECT_TRUE(live.down[13]);
    pad.Button(TPadButton::Up, true);
    EXPECT_TRUE(live.down[38]) << "the d-pad is the arrows whatever the settings";
    pad.Move(TPadInput::Axis::LeftTrigger, 30000);
    EXPECT_EQ(live.wheel, 1) << "the left trigger is a wheel step up";
    pad.ReleaseAll();
    EXPECT_FALSE(live.down[1] || live.down[13] || live.down[38]);
}

TEST(PadInput, TheStickMovesThePointerAtTheSpeedOutsideTheDeadZone) {
    struct Case {
        int32_t speed, deadZone, x, y;
        int32_t wantX, wantY;  // after 100 ms from (100, 100)
    } cases[] = {
        {1000, 20, 32767, 0, 200, 100},    {1000, 20, 0, -32768, 100, 0},
        {500, 20, -32767, 0, 50, 100},     {1000, 20, 6000, 0, 100, 100},  // inside the dead zone
        {1000, 0, 16384, 0, 150, 100},                                     // half way, no dead zone: half the speed
        {1000, 50, 24576, 0, 150, 100},     // three quarters past a half dead zone: half the speed
        {1000, 0, 32767, 32767, 171, 171},  // diagonal: full speed along it
        {2000, 0, 32767, 0, 299, 100},      // stops at the edge (300 wide)
    };
    for (const Case& c : cases) {
        TLiveInput live;
        live.clientWidth = 300;
        live.clientHeight = 200;
        live.MoveTo(100, 100);
        TPadInput pad(live);
        TPadSettings s;
        s.speed = c.speed;
        s.deadZone = c.deadZone;
        pad.SetSettings(s);
        pad.Advance(1000);
        pad.Move(TPadInput::Axis::LeftX, c.x);
        pad.Move(TPadInput::Axis::LeftY, c.y);
        pad.Advance(1050);
        pad.Advance(1100);
        EXPECT_EQ(live.pointerX, c.wantX) << c.speed << " " << c.deadZone << " " << c.x << "," << c.y;
        EXPECT_EQ(live.pointerY, c.wantY) << c.speed << " " << c.deadZone << " " << c.x << "," << c.y;
    }
}

TEST(PadInput, NamesReadBackAndAMouseMoveWins) {
    for (int i = 0; i <= static_cast<int>(TPadButton::Right); ++i) {
        const auto b = static_cast<TPadButton>(i);
        EXPECT_EQ(PadButtonOfName(PadButtonName(b)), b);
    }
    EXPECT_EQ(PadButtonOfName("START"), TPadButton::Start);
    EXPECT_EQ(PadButtonOfName("dpleft"), TPadButton::Left);
    EXPECT_EQ(PadButtonOfName("none"), TPadButton::None);
    EXPECT_FALSE(PadButtonOfName("triangle").has_value());
    EXPECT_FALSE(PadButtonOfName("").has_value());
    TLiveInput live;
    live.MoveTo(10, 10);
    TPadInput pad(live);
    pad.Advance(0);
    pad.Move(TPadInput::Axis::LeftX, 32767);
    pad.Advance(100);
    EXPECT_EQ(live.pointerX, 60);
    live.MoveTo(300, 40);  // the mouse moved meanwhile
    pad.Advance(200);
    EXPECT_EQ(live.pointerX, 350);
    EXPECT_EQ(live.pointerY, 40);
    EXPECT_TRUE(live.warpPending) << "the system pointer follows";
}

}  // namespace
