// The "snd" and "dsnd" command words over a pulled sound device.
#include <gtest/gtest.h>

#include <charconv>

#include "FakeCommandContext.h"
#include "base/ErrorLog.h"
#include "platform/Clock.h"
#include "scriptdata/ObjectCommands.h"
#include "scriptdata/SoundCommands.h"
#include "sound/Sound.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFixtures.h"

namespace zel {
namespace {

// Arguments are integers or quoted texts; results and reports are kept.
using TFakeContext = test::TFakeCommandContext;

struct SoundWords : testing::Test {
    TDDSD7 dev{nullptr};
    TFixedStepClock clock{1000};
    test::TFileMap files;
    std::unique_ptr<TSound> sound;
    TObjectCommandRegistry reg;
    TFakeContext c;
    SoundWords() {
        files.Add("bgm.ogg", test::MakeOgg(44100, 2, test::Tone(44100, 2, 1.0)));
        files.Add("se.wav", test::SilentWav(0.2));
        sound = std::make_unique<TSound>(dev, files.Files(), clock, 0x8000);
        RegisterSoundCommands(reg, *sound);
    }
    bool Run(uint8_t kind, std::string_view object, std::initializer_list<std::string> f) {
        c.Set(f);
        return (*reg.Find(kind))(c, object);
    }
};

// The channel is the number after the comma of the object's name, 0 when
// the name has none (the rule swaps use too).
TEST_F(SoundWords, ObjectNamesGiveTheChannel) {
    Run(kKindSound, "0_snd", {"l", "\"bgm.ogg\""});
    Run(kKindSound, "0_snd, 3", {"l", "\"bgm.ogg\""});
    EXPECT_TRUE(c.errors.empty());
    for (std::string_view name : {"0_snd,0", "0_snd,3"}) {
        Run(kKindSound, name, {"?l"});
        EXPECT_EQ(c.strs[0], "bgm.ogg") << name;
    }
    Run(kKindSound, "0_snd,1", {"?l"});
    EXPECT_EQ(c.strs[0], "");
}

TEST_F(SoundWords, StreamWords) {
    EXPECT_TRUE(Run(kKindSound, "snd,2", {"l", "\"bgm.ogg\""}));
    EXPECT_TRUE(c.errors.empty());
    EXPECT_EQ(c.skips, 1);
    Run(kKindSound, "snd,2", {"p", "1"});
    Run(kKindSound, "snd,2", {"gp"});
    EXPECT_EQ(c.ints[0], 3);
    EXPECT_EQ(c.strs[0], "LoopPlay");
    Run(kKindSound, "snd,2", {"?p"});
    EXPECT_EQ(c.ints[0], 2);
    Run(kKindSound, "snd,2", {"s", "1"});  // pauses
    Run(kKindSound, "snd,2", {"?p"});
    EXPECT_EQ(c.ints[0], 0);
    Run(kKindSound, "snd,2", {"v", "100", "0"});
    Run(kKindSound, "snd,2", {"gv"});
    EXPECT_EQ(c.ints[0], 100);
    // Only the "?" words clear the results before they answer.
    c.ints[1] = -7;
    Run(kKindSound, "snd,2", {"tt"});
    EXPECT_NEAR(c.ints[0], 1000, 2);
    EXPECT_EQ(c.ints[1], -7);
    Run(kKindSound, "snd,2", {"?tt"});
    EXPECT_NEAR(c.ints[0], 1000, 2);
    EXPECT_EQ(c.ints[1], 0);
    Run(kKindSound, "snd,2", {"agc", "128"});
    Run(kKindSound, "snd,2", {"?agc"});
    EXPECT_EQ(c.ints, (std::vector<int32_t>{128, 255, 50, 7}));
    Run(kKindSound, "snd,2", {"agc", "0", "1", "1", "1"});
    Run(kKindSound, "snd,2", {"?agc"});
    EXPECT_EQ(c.ints, (std::vector<int32_t>{0, 0, 0, 0}));
    // Ten equalizer fields apply neither curve (the seventh and the tenth
    // are given), reading past the padded nine safely; five fields apply the
    // four-point curve and then the eight-point one, whose missing points
    // are 0; nine fields the eight-point curve alone.
    const auto& bands = [&] { return sound->Streams().Track(2)->Shaping().bands; };
    Run(kKindSound, "snd,2", {"eq", "255", "0", "0", "255", "0", "0", "0", "0", "0", "0"});
    EXPECT_EQ(bands()[0], 1.0f);
    EXPECT_EQ(bands()[255], 1.0f);
    Run(kKindSound, "snd,2", {"eq", "255", "0", "0", "255", "0"});
    EXPECT_FLOAT_EQ(bands()[0], 1.0f);
    EXPECT_FLOAT_EQ(bands()[255], 0.0f);
    Run(kKindSound, "snd,2", {"eq", "0", "0", "0", "0", "0", "0", "0", "510", "0"});
    EXPECT_FLOAT_EQ(bands()[0], 0.0f);
    EXPECT_FLOAT_EQ(bands()[255], 2.0f);
    // "sw" clamps both channels to the set: 99 is the last channel.
    Run(kKindSound, "snd,0", {"sw", "2", "99"});
    Run(kKindSound, "snd,15", {"?l"});
    EXPECT_EQ(c.strs[0], "bgm.ogg");
    EXPECT_FALSE(Run(kKindSound, "snd,15", {"zz"}));
}

TEST_F(SoundWords, LoadFailureIsReported) {
    Run(kKindSound, "snd,1", {"l", "\"none.ogg\""});
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_NE(c.errors[0].find("none.ogg"), std::string::npos);
    Run(kKindDirectSound, "dsnd,1", {"l", "\"bgm.wav\""});
    EXPECT_EQ(c.errors.size(), 2u);
    EXPECT_EQ(c.skips, 2);
}

TEST_F(SoundWords, EffectWordsAndChannelsOutsideTheSet) {
    Run(kKindDirectSound, "dsnd,4", {"l", "\"se.wav\""});
    EXPECT_TRUE(c.errors.empty());
    Run(kKindDirectSound, "dsnd,4", {"mv", "90"});
    Run(kKindDirectSound, "dsnd,4", {"p", "1"});
    Run(kKindDirectSound, "dsnd,4", {"gp"});
    EXPECT_EQ(c.strs[0], "LoopPlay");
    Run(kKindDirectSound, "dsnd,4", {"?v"});
    EXPECT_EQ(c.ints[0], 90);
    c.ints[1] = -7;
    Run(kKindDirectSound, "dsnd,4", {"gv"});
    EXPECT_EQ(c.ints[0], 90);
    EXPECT_EQ(c.ints[1], -7) << "gv clears nothing";
    // "?l" and "?p" answer as on a stream channel.
    Run(kKindDirectSound, "dsnd,4", {"?p"});
    EXPECT_EQ(c.ints[0], 2);
    Run(kKindDirectSound, "dsnd,4", {"?l"});
    EXPECT_EQ(c.strs[0], "se.wav");
    for (std::string_view name : {"dsnd,15", "dsnd,x", "dsnd,-1"}) {
        Run(kKindDirectSound, name, {"p", "1"});
        Run(kKindDirectSound, name, {"?v"});
        EXPECT_EQ(c.ints[0], 255);
        Run(kKindDirectSound, name, {"?p"});
        EXPECT_EQ(c.ints[0], 0);
    }
    Run(kKindSound, "snd,16", {"?v"});
    EXPECT_EQ(c.ints[0], 255);
    Run(kKindSound, "snd,16", {"?sk"});
    EXPECT_EQ(c.ints[0], 0);
}

}  // namespace
}  // namespace zel
