// The input words against a fake input device: "kl" keeps to the 16
// elements of ResultInt, "bs" takes its direction in any case and ignores an
// unknown one, "sk" injects into the device, and a device-less run answers
// without crashing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCommandContext.h"
#include "scriptdata/InputCommands.h"
#include "scriptdata/uZelObjectManager.h"

namespace zel {
namespace {

using test::TFakeCommandContext;

// Fake device: Test reports only code 0x4000D as held, ActiveCodes returns whatever the test puts
// in codes, the pointer starts at (100,100), the wheel reads -1, and each injected code is
// appended in order.
class TFakeInput final : public IInputWordsHost {
public:
    std::vector<std::string> codes;
    std::vector<uint32_t> injected;
    int32_t x = 100, y = 100;
    bool Test(uint32_t code) const override { return code == 0x4000D; }
    std::vector<std::string> ActiveCodes(uint32_t) const override { return codes; }
    int32_t PointerX() const override { return x; }
    int32_t PointerY() const override { return y; }
    int32_t WheelDelta() const override { return -1; }
    void MovePointer(int32_t nx, int32_t ny) override {
        x = nx;
        y = ny;
    }
    void SetCursorVisible(bool) override {}
    void SetCursorHideDelay(int32_t) override {}
    void Inject(uint32_t code) override { injected.push_back(code); }
    int32_t ScreenWidth() const override { return 320; }
    int32_t ScreenHeight() const override { return 240; }
};

class InputWordsTest : public ::testing::Test {
protected:
    // Every Run dispatches to the "inp" object named "ip", which is bound to this fake device
    // through the registration.
    void SetUp() override {
        RegisterInputCommands(objects, &input);
        objects.Add(objects.CreateObject("inp", "ip"));
    }
    void Run(std::initializer_list<std::string> fields) {
        c.Set(fields);
        // ResultInt is widened to 16 elements of -7 before each word, so -7 means the word left a
        // slot alone and 0 means it cleared it.
        c.ints.assign(16, -7);
        ASSERT_TRUE(objects.ObjectCommand(c, "ip"));
    }
    TZelObjectManager objects;
    TFakeInput input;
    TFakeCommandContext c;
};

TEST_F(InputWordsTest, KlStopsAtSixteenCodes) {
    // Twenty codes, "65" to "84", against 16 result slots: only 65..80 can land, one per slot.
    for (int i = 0; i < 20; ++i) input.codes.push_back(std::to_string(65 + i));
    Run({"kl", "0"});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.ints[static_cast<size_t>(i)], 65 + i);
    // With one code, the second run must clear slots the first filled: ints[1] is 0 rather than
    // the earlier 66 or the -7 sentinel.
    input.codes = {"13"};
    Run({"kl", "0"});
    EXPECT_EQ(c.ints[0], 13);
    EXPECT_EQ(c.ints[1], 0);  // the rest cleared
}

TEST_F(InputWordsTest, QuestionsPointerAndInjection) {
    // 262157 is 0x4000D, the one code the fake reports as held, so ResultInt[0] is 1; 13 gives 0.
    Run({"k", "262157"});
    EXPECT_EQ(c.ints[0], 1);
    Run({"k", "13"});
    EXPECT_EQ(c.ints[0], 0);
    Run({"mp"});
    EXPECT_EQ(c.ints[0], 100);
    EXPECT_EQ(c.ints[1], 100);
    Run({"mw"});
    EXPECT_EQ(c.ints[0], -1);
    Run({"smp", "12", "34"});
    EXPECT_EQ(input.x, 12);
    EXPECT_EQ(input.y, 34);
    Run({"sk", "65549"});
    EXPECT_EQ(input.injected, (std::vector<uint32_t>{65549}));
}

TEST_F(InputWordsTest, NavigationWeightsTakeDefaultsForNonPositiveValues) {
    // A zero along-weight and a negative across-weight both fall back to the defaults 1 and 10, as
    // "?bsv" then reads back.
    Run({"bsv", "0", "-3"});
    Run({"?bsv"});
    EXPECT_EQ(c.ints[0], 1);
    EXPECT_EQ(c.ints[1], 10);
    Run({"bsv", "4", "5"});
    Run({"?bsv"});
    EXPECT_EQ(c.ints[0], 4);
    EXPECT_EQ(c.ints[1], 5);
}

TEST_F(InputWordsTest, UnknownDirectionMovesNothing) {
    // Each quoted string counts as no direction, so the pointer stays at its starting (100,100).
    for (const char* word : {"\"sideways\"", "\"\"", "\"l\""}) {
        Run({"bs", word});
        EXPECT_EQ(input.x, 100) << word;
        EXPECT_EQ(input.y, 100) << word;
    }
}

TEST_F(InputWordsTest, NoPendingClickLeavesTheResultsAsTheyWere) {
    c.strs[0] = "before";
    Run({"gbc"});
    EXPECT_EQ(c.ints[0], -7);
    EXPECT_EQ(c.strs[0], "before");
    Run({"gsc"});
    EXPECT_EQ(c.ints[0], -7);
    EXPECT_EQ(c.strs[0], "before");
    // Without a script there is no click to report.
    Run({"sc"});
    EXPECT_EQ(c.ints[0], 0);
}

// With a null device, every word is still claimed by the handler (true), "k" answers 0 and nothing
// is reported as an error.
TEST(InputWordsNoDevice, AnswersWithoutADevice) {
    TZelObjectManager objects;
    RegisterInputCommands(objects, nullptr);
    objects.Add(objects.CreateObject("inp", "ip"));
    TFakeCommandContext c;
    for (const char* w : {"k", "kl", "mw", "smp", "bs", "ms", "mh", "sk"}) {
        c.Set({w, "1", "2"});
        EXPECT_TRUE(objects.ObjectCommand(c, "ip")) << w;
    }
    c.Set({"k", "1"});
    objects.ObjectCommand(c, "ip");
    // Here ints keeps the fake's four -7 slots, so a 0 shows that "k" wrote an answer rather than
    // skipping it.
    EXPECT_EQ(c.ints[0], 0);
    EXPECT_TRUE(c.errors.empty());
}

}  // namespace
}  // namespace zel
