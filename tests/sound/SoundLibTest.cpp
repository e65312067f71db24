// The effect channels: volumes, the restart guard, loading, swapping, and
// their records in save files.
#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "base/Errors.h"
#include "base/Sjis.h"
#include "platform/Clock.h"
#include "sound/SoundDevice.h"
#include "sound/uSoundLib.h"

namespace zel {
namespace {

using test::TFileMap;

// Each row gives an effect volume and a group volume (both 0 to 255) and the millibels
// AttenuationMb must return. Full volume in both gives 0, and a zero in either gives -10000.
// Halving one side (128) gives -299, and halving both gives -600, the same as a volume of 64.
TEST(SoundLib, AttenuationTable) {
    const struct {
        int32_t volume, group, mB;
    } cases[] = {
        {255, 255, 0},   {128, 255, -299}, {0, 255, -10000}, {255, 0, -10000},
        {64, 255, -600}, {255, 128, -299}, {1, 255, -2407},  {128, 128, -600},
    };
    // Streaming volume and group into the message names the row that failed.
    for (const auto& c : cases) EXPECT_EQ(AttenuationMb(c.volume, c.group), c.mB) << c.volume << "/" << c.group;
}

// The effect channels run over a pulled device, a group table with every entry at 255 and a clock
// started at 5000. The files are a 0.3 s tone, silent WAVs of 2 s and 10 s, a $$$-prefixed voice,
// and 300 bytes of 'x' that do not decode.
struct SeFixture : testing::Test {
    TDDSD7 dev{nullptr};
    TGroupVolumes groups{};
    TFixedStepClock clock{5000};
    TFileMap files;
    std::unique_ptr<TDSound> se;
    SeFixture() {
        groups.fill(255);
        files.Add("se\\click.ogg", test::MakeOgg(44100, 2, test::Tone(44100, 2, 0.3)));
        files.Add("se\\two.wav", test::SilentWav(2));
        files.Add("se\\ten.wav", test::SilentWav(10));
        files.Add("$$$voice.wav", test::SilentWav(0.1));
        files.Add("se\\broken.ogg", std::vector<uint8_t>(300, 'x'));
        se = std::make_unique<TDSound>(dev, groups, files.Files(), clock);
    }
    // Output is interleaved stereo, so the buffer holds two samples for each frame pulled.
    std::vector<int16_t> Render(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        dev.Pull(out.data(), frames);
        return out;
    }
};

TEST_F(SeFixture, RestartGuardStartsFromNever) {
    // The clock starts at 0 here: a first start must not be taken for a restart.
    TFixedStepClock zero(0);
    TDSound s(dev, groups, files.Files(), zero);
    ASSERT_TRUE(s.Load(3, "se\\click.ogg", 0, false, 2));
    s.Play(3, false, 0);
    EXPECT_EQ(s.State(3), psPLAY);
    // 4410 frames at 44100 Hz is 100 ms, so the cursor is well past 0 and a restart shows as a
    // reset to 0.
    Render(4410);  // 100 ms in
    // Effect channel 3 is read back here as device channel 3 of the mixer.
    const size_t at = dev.Mixer().PlayCursor(3);
    zero.Advance(10);
    s.Play(3, false, 0);  // 10 ms after: ignored, playback goes on
    EXPECT_EQ(dev.Mixer().PlayCursor(3), at);
    zero.Advance(20);
    s.Play(3, false, 0);  // 30 ms after the first start: restarts
    EXPECT_EQ(dev.Mixer().PlayCursor(3), 0u);
}

// Names are stored lower-cased, so "SE\\Click.ogg" becomes "se\\click.ogg". Reloading the same
// name opens nothing and leaves a looping channel looping, and the force flag (fourth argument)
// reopens and stops it. A $$$ name is opened on each load, which takes the count from 2 to 4.
TEST_F(SeFixture, LoadKeepsTheSameFileUnlessForcedOrPseudo) {
    ASSERT_TRUE(se->Load(0, "SE\\Click.ogg", 7, false, 2));
    EXPECT_EQ(se->FileName(0), "se\\click.ogg");
    EXPECT_EQ(files.opens, 1);
    se->Play(0, true, 0);
    EXPECT_TRUE(se->Load(0, "se\\click.ogg", 0, false, 2));
    EXPECT_EQ(files.opens, 1);
    EXPECT_EQ(se->State(0), psLOOP);  // not interrupted
    EXPECT_TRUE(se->Load(0, "se\\click.ogg", 0, true, 2));
    EXPECT_EQ(files.opens, 2);
    EXPECT_EQ(se->State(0), psSTOP);
    ASSERT_TRUE(se->Load(1, "$$$voice.wav", 0, false, 2));
    ASSERT_TRUE(se->Load(1, "$$$voice.wav", 0, false, 2));
    EXPECT_EQ(files.opens, 4);
    // A missing file is no error of the channel's; one that does not decode
    // raises the decoder's message. Either leaves the channel empty.
    EXPECT_FALSE(se->Load(2, "se\\none.ogg", 0, false, 2));
    // Loading a good file first shows that a failed decode also empties a channel that already
    // held a sound.
    ASSERT_TRUE(se->Load(2, "se\\click.ogg", 0, false, 2));
    try {
        se->Load(2, "se\\broken.ogg", 0, false, 2);
        ADD_FAILURE() << "an undecodable effect loaded";
    } catch (const EZelError& e) {
        EXPECT_EQ(std::string(e.what()), Sj("ファイルの読み込みに失敗"));
    }
    EXPECT_EQ(se->State(2), psNONE);
    EXPECT_EQ(se->FileName(2), "");
}

// After the first start, volume and group changes reach a playing channel only at its next Play.
// Each Play comes 30 ms after the last so that the restart guard lets it through.
TEST_F(SeFixture, VolumeAndGroupApplyAtTheNextStart) {
    std::vector<uint8_t> pcm(4 * 100);
    for (size_t k = 0; k < 100; ++k) {
        pcm[4 * k + 0] = 0x10;  // 10000
        pcm[4 * k + 1] = 0x27;
        pcm[4 * k + 2] = 0x10;
        pcm[4 * k + 3] = 0x27;
    }
    // The effect joins group 2, the group table entry that is zeroed below.
    ASSERT_TRUE(se->LoadFromMemory(4, pcm, false, 2, "anim"));
    se->Play(4, true, 0);
    EXPECT_EQ(Render(1)[0], 10000);
    se->SetVolume(4, 128);
    EXPECT_EQ(Render(1)[0], 10000);  // not yet
    clock.Advance(30);
    se->Play(4, true, 0);
    // Volume 128 is -299 mB in the table above. The gain is applied as a 16.16 factor, hence the
    // shift right by 16.
    EXPECT_EQ(Render(1)[0], (10000 * GainFromMillibels(-299)) >> 16);
    // The table is edited in place and RefreshGroupVolumes picks it up. Group 0 means -10000 mB,
    // which renders as silence.
    groups[2] = 0;
    se->RefreshGroupVolumes();
    clock.Advance(30);
    se->Play(4, true, 0);
    EXPECT_EQ(Render(1)[0], 0);
}

// Effect channels run from 0 to 14, so -1, 15 and 1000 are all outside. Loads fail, setters do
// nothing, and getters return psNONE, volume 255 and an empty name.
TEST_F(SeFixture, ChannelsOutsideTheSetDoNothing) {
    for (int i : {-1, 15, 1000}) {
        EXPECT_FALSE(se->Load(i, "se\\click.ogg", 0, false, 2));
        se->Play(i, true, 0);
        se->SetVolume(i, 3);
        se->Swap(i, 0);
        EXPECT_EQ(se->State(i), psNONE);
        EXPECT_EQ(se->Volume(i), 255);
        EXPECT_EQ(se->FileName(i), "");
    }
    EXPECT_FALSE(dev.Mixer().HasWave(15));  // the stream's device channel is untouched
}

// Swap moves the name, volume and group between the two slots. The slot that receives the looping
// sound is rebound, so it reads psSTOP.
TEST_F(SeFixture, SwapExchangesPlayingChannels) {
    ASSERT_TRUE(se->Load(0, "se\\click.ogg", 0, false, 2));
    ASSERT_TRUE(se->Load(1, "se\\two.wav", 0, false, 1));
    se->SetVolume(0, 100);
    se->Play(0, true, 0);
    se->Swap(0, 1);
    EXPECT_EQ(se->FileName(1), "se\\click.ogg");
    EXPECT_EQ(se->Volume(1), 100);
    EXPECT_EQ(se->State(1), psSTOP);  // rebinding stops the device channel
    EXPECT_EQ(se->FileName(0), "se\\two.wav");
    EXPECT_EQ(se->Group(0), 1);
}

// SaveState writes one fixed-size record for each of the 15 effect channels. On apply, loops
// restart and only one-shots as long as the 10 s one start over; sounds loaded from memory come
// back empty.
TEST_F(SeFixture, SavedStateRestartsLoopsAndLongOneShotsOnly) {
    ASSERT_TRUE(se->Load(0, "se\\click.ogg", 0, false, 2));
    ASSERT_TRUE(se->Load(1, "se\\two.wav", 0, false, 2));
    ASSERT_TRUE(se->Load(2, "se\\ten.wav", 0, false, 2));
    ASSERT_TRUE(se->LoadFromMemory(3, std::vector<uint8_t>(400), false, 2, "anim"));
    se->SetVolume(0, 77);
    se->Play(0, true, 0);
    se->Play(1, false, 0);
    se->Play(2, false, 0);
    se->Play(3, true, 0);
    TMemoryStream s;
    se->SaveState(s);
    ASSERT_EQ(s.Size(), 15 * kSeRecordBytes);
    // Byte 132 of a record holds the play state; channel 0 was looping.
    EXPECT_EQ(s.Data()[132], psLOOP);

    // A second TDSound over the same device and files reads the records back. ReadState parses the
    // stream and ApplyState acts on the result.
    TDSound other(dev, groups, files.Files(), clock);
    s.Rewind();
    other.ApplyState(TDSound::ReadState(s));
    EXPECT_EQ(other.State(0), psLOOP);
    EXPECT_EQ(other.Volume(0), 77);
    EXPECT_EQ(other.State(1), psSTOP);  // a 2-second effect is not replayed
    EXPECT_EQ(other.State(2), psPLAY);  // a 10-second one starts over
    EXPECT_EQ(other.State(3), psNONE);  // memory sounds are not restored
}

// Byte 0 of a record is the name length, and bytes 133 and 134 hold the group low byte first. A
// length of 200 is cut to 127 characters and group 4096 is read as 255. The reader still consumes
// exactly one record.
TEST(SeRecord, NamesAndGroupsAreBounded) {
    TMemoryStream s;
    WriteSeRecord(s, TSeRecord{});
    ASSERT_EQ(s.Size(), kSeRecordBytes);
    s.Data()[0] = 200;  // a length byte beyond the field
    s.Data()[133] = 0x00;
    s.Data()[134] = 0x10;  // group 4096
    s.Rewind();
    const TSeRecord r = ReadSeRecord(s);
    EXPECT_EQ(r.name.size(), 127u);
    EXPECT_EQ(r.group, 255);
    EXPECT_EQ(s.Position(), kSeRecordBytes);
    // A zero-filled stream of 273 bytes cannot supply a record, so reading it throws EStreamError.
    TMemoryStream shortRec(std::string(273, '\0'));
    EXPECT_THROW(ReadSeRecord(shortRec), EStreamError);
}

}  // namespace
}  // namespace zel
