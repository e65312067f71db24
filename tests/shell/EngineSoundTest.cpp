// The player's volumes as the engine's sound groups take them, and the one
// voice player of message windows and the backlog.
#include <gtest/gtest.h>

#include <array>

#include "platform/Clock.h"
#include "shell/EngineSound.h"
#include "shell/SystemConfigLib.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFixtures.h"

namespace zel {
namespace {

// Each group's level is volume x multiplier / 256, limited to 0..255, and zero when muted: 255 x
// 64 / 256 = 63.75 gives 63, and 255 x 512 / 256 = 510 ends at 255.
TEST(EngineSound, VolumeSettingsGiveTheThreeGroupLevels) {
    struct Case {
        const char* what;
        std::array<int32_t, 3> volume, mute, mul, want;
    };
    const Case cases[] = {
        {"defaults", {255, 255, 255}, {0, 0, 0}, {256, 256, 256}, {255, 255, 255}},
        {"half music", {128, 255, 255}, {0, 0, 0}, {256, 256, 256}, {128, 255, 255}},
        {"the game's multipliers", {200, 255, 100}, {0, 0, 0}, {128, 64, 256}, {100, 63, 100}},
        {"mutes", {255, 255, 255}, {1, 0, 1}, {256, 256, 256}, {0, 255, 0}},
        {"out of range", {255, -5, 1000}, {0, 0, 0}, {512, 256, 256}, {255, 0, 255}},
    };
    TDDSD7 device(nullptr);
    TFixedStepClock clock(1000);
    // One sound object serves every case, so each case overwrites all three group levels left by
    // the one before.
    TSound sound(device, TSoundFiles{}, clock, 0x8000);
    for (const Case& c : cases) {
        TSystemData cfg;
        cfg.BGMVolume = c.volume[0], cfg.VOICEVolume = c.volume[1], cfg.SEVolume = c.volume[2];
        cfg.BGMMute = c.mute[0], cfg.VOICEMute = c.mute[1], cfg.SEMute = c.mute[2];
        cfg.MulBGMVolume = c.mul[0], cfg.MulVOICEVolume = c.mul[1], cfg.MulSEVolume = c.mul[2];
        ApplyVolumeSettings(sound, cfg);
        for (int32_t g = 0; g < 3; ++g)
            EXPECT_EQ(sound.GroupVolumeOf(g), c.want[static_cast<size_t>(g)]) << c.what << " " << g;
    }
}

// Aoi is actor 0; the settings are the run's, put back afterwards.
struct VoicePlayer : testing::Test {
    TDDSD7 device{nullptr};
    TFixedStepClock clock{1000};
    test::TFileMap files;
    std::unique_ptr<TSound> sound;
    std::unique_ptr<TEngineVoice> voice;
    // The copy is taken before the constructor body edits the actor list, and the destructor puts
    // it back so later tests see the run's settings unchanged.
    TSystemData saved = ActiveSettings();
    VoicePlayer() {
        files.Add("v.ogg", test::MakeOgg(44100, 2, test::Tone(44100, 2, 2.0)));
        sound = std::make_unique<TSound>(device, files.Files(), clock, 0x8000);
        voice = std::make_unique<TEngineVoice>(*sound);
        ActiveSettings().ActorList[0] = {"Aoi"};
    }
    ~VoicePlayer() override { ActiveSettings() = saved; }
    // Builds a line on the given channel for the given speaker, leaving volume, start and level at
    // their defaults.
    TMessageVoice Line(int32_t channel, const char* speaker) {
        TMessageVoice v;
        v.file = "v.ogg";
        v.character = speaker;
        v.channel = channel;
        return v;
    }
};

TEST_F(VoicePlayer, AVoiceTakesItsActorsSettings) {
    TSSound& st = sound->Streams();
    ActiveSettings().ActorVolume[0] = 128;
    // The lowercase speaker name still finds actor 0, as the owner check below shows.
    TMessageVoice v = Line(3, "aoi");
    v.volume = 200;
    v.start = 500;
    v.level = 100;
    voice->Play(v);
    EXPECT_EQ(st.State(3), psPLAY);
    // The stream volume is actor volume x line volume / 255: 128 x 200 / 255 = 100.
    EXPECT_EQ(st.Volume(3), 128 * 200 / 255);
    EXPECT_EQ(st.Owner(3), 0);
    EXPECT_EQ(st.Group(3), kVoiceGroup);
    // The decoder is sought to the line's start offset, allowed 30 ms of slack.
    EXPECT_NEAR(st.DecoderMs(3), 500, 30);
    EXPECT_EQ(st.Agc(3), (std::array<int32_t, 4>{100, 255, 50, 7}));
    // A speaker in no list is actor 31.
    voice->Play(Line(4, "Ren"));
    // An unknown speaker gets full volume because no actor setting scales it.
    EXPECT_EQ(st.Owner(4), 31);
    EXPECT_EQ(st.Volume(4), 255);
    // A muted actor and the skip modes start nothing.
    ActiveSettings().ActorMute[0] = 1;
    voice->Play(Line(5, "Aoi"));
    EXPECT_EQ(st.State(5), psNONE);
    ActiveSettings().ActorMute[0] = 0;
    // With the no-wait predicate returning true, playing a line starts no stream.
    voice->SetNoWait([] { return true; });
    voice->Play(Line(6, "Aoi"));
    EXPECT_EQ(st.State(6), psNONE);
}

TEST_F(VoicePlayer, APageClearFadesOnlyItsActorsVoices) {
    TSSound& st = sound->Streams();
    voice->Play(Line(3, "Aoi"));
    voice->Play(Line(4, "Ren"));
    // Music a script loaded: owner tag 0 too, but in the music group.
    ASSERT_TRUE(st.Load(0, "v.ogg", 0, false, 0));
    st.Play(0, true);
    voice->FadeOut("Aoi", 500);
    EXPECT_EQ(st.TargetVolume(3), 0);
    EXPECT_EQ(st.TargetVolume(4), 255);
    EXPECT_EQ(st.TargetVolume(0), 255);
}

TEST_F(VoicePlayer, TheBacklogReplaysAtTheVolumeGivenWhateverTheMute) {
    TSSound& st = sound->Streams();
    ActiveSettings().ActorMute[0] = 1;
    // Silencing stream 15 first shows that the replay's volume of 90 comes from the call, not from
    // the stream or the actor's mute.
    st.SetVolume(15, 0, 0);
    voice->Replay(15, "v.ogg", 90, 0, 0, 0);
    EXPECT_EQ(st.State(15), psPLAY);
    EXPECT_EQ(st.Volume(15), 90);
    EXPECT_EQ(st.Owner(15), 0);
    EXPECT_EQ(st.Group(15), kVoiceGroup);
}

}  // namespace
}  // namespace zel
