/*
 * Connects the engine's one TSound to the player's volume settings, to message-window voices and
 * to animation sounds. TEngineSound builds the TSound over the device and the storage's sound
 * files. ApplyVolumeSettings and SetGroupLevels set per-group volumes, then call ReapplyVolumes.
 * TEngineVoice turns a speaker into an actor slot, and Start loads and sets up a stream channel
 * before playing it. TEngineAnimationSound plays nothing and reports level 0 until Attach gives it
 * a sound.
 */
#include "shell/EngineSound.h"

#include <algorithm>
#include <array>

#include "base/ErrorLog.h"
#include "base/Errors.h"
#include "base/IntMath.h"
#include "records/MessageLog.h"
#include "shell/SystemConfigLib.h"
#include "sound/SoundDevice.h"
#include "storage/GameFiles.h"

namespace zel {

TEngineSound::TEngineSound(TDDSD7& device, IGameStorage& storage, IClock& clock, size_t streamLength)
    : sound_(device, SoundFilesOf(storage), clock, streamLength) {}

void TEngineSound::ApplySettings() {
    const TSystemData& cfg = ActiveSettings();
    sound_.Effects().SetForceDirectSoundMode(cfg.ForceDirectSoundMode != 0);
}

void TEngineSound::SetGroupLevels(const std::array<int32_t, 3>& levels) {
    // levels_ keeps the values unclamped, so GroupLevels returns exactly what was given;
    // ReapplyVolumes runs once, after all three groups are set.
    levels_ = levels;
    for (int32_t g = 0; g < 3; ++g) sound_.SetGroupVolume(g, levels[static_cast<size_t>(g)]);
    sound_.ReapplyVolumes();
}

void ApplyVolumeSettings(TSound& sound, const TSystemData& cfg) {
    auto level = [](int32_t mute, int32_t volume, int32_t mul) {
        // A mute of 1 wins over any volume. Otherwise, volume 200 with multiplier 128 gives
        // 200*128/256 = 100, and multiplier 512 gives 400, which clamps to 255. The 64-bit product
        // cannot overflow.
        if (mute == 1) return 0;
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{volume} * mul / 256, 0, 255));
    };
    const std::array<int32_t, 3> levels = {level(cfg.BGMMute, cfg.BGMVolume, cfg.MulBGMVolume),
                                           level(cfg.VOICEMute, cfg.VOICEVolume, cfg.MulVOICEVolume),
                                           level(cfg.SEMute, cfg.SEVolume, cfg.MulSEVolume)};
    // All three groups are compared first; when none differs, the function returns without
    // touching the sound, so repeated calls cost nothing.
    bool changed = false;
    for (int32_t g = 0; g < 3; ++g) changed |= sound.GroupVolumeOf(g) != levels[static_cast<size_t>(g)];
    if (!changed) return;
    for (int32_t g = 0; g < 3; ++g) sound.SetGroupVolume(g, levels[static_cast<size_t>(g)]);
    sound.ReapplyVolumes();
}

// ---- voices -----------------------------------------------------------------

namespace {

int32_t ActorOf(const TSystemData& cfg, std::string_view speaker) {
    // The clamp keeps the actor a valid index into ActorMute and ActorVolume.
    return std::clamp(ActorOfName(cfg.ActorList, speaker), 0, 31);
}

}  // namespace

void TEngineVoice::Stop(int32_t channel) { sound_.Streams().Stop(channel); }

void TEngineVoice::Play(const TMessageVoice& voice) {
    if (voice.file.empty()) return;
    const TSystemData& cfg = ActiveSettings();
    const auto actor = static_cast<size_t>(ActorOf(cfg, voice.character));
    // noWait_ may be empty (the destructor of the game script clears it), so it is tested before
    // it is called.
    if (cfg.ActorMute[actor] == 1 || (noWait_ && noWait_())) return;
    // For example, ActorVolume 200 and window volume 128 give 200*128/255 = 100, which always
    // stays within 0..255.
    const int64_t volume = int64_t{std::clamp(cfg.ActorVolume[actor], 0, 255)} * std::clamp(voice.volume, 0, 255) / 255;
    Start(voice.channel, voice.file, static_cast<int32_t>(actor), static_cast<int32_t>(volume), voice.start,
          voice.skipThreshold, voice.level);
}

void TEngineVoice::Replay(int32_t channel, const std::string& file, int32_t volume, int32_t startMs,
                          int32_t skipThreshold, int32_t level) {
    sound_.Streams().Clear(channel);
    Start(channel, file, 0, std::clamp(volume, 0, 255), startMs, skipThreshold, level);
}

void TEngineVoice::Start(int32_t channel, const std::string& file, int32_t owner, int32_t volume, int32_t startMs,
                         int32_t skipThreshold, int32_t level) {
    TSSound& streams = sound_.Streams();
    try {
        // A voice that cannot be found plays nothing; one that is not Ogg
        // Vorbis is the game's error.
        if (!streams.Load(channel, file, owner, true, kVoiceGroup)) return;
    } catch (const EZelError& e) {
        // The reported text is the error's message, a colon, then the file name; the channel is
        // left unplayed.
        ReportError(e.what() + std::string(":") + file);
        return;
    }
    // The volume is set with no fade. Seek and silence skipping apply only for positive values,
    // and every setting comes before Play.
    streams.SetVolume(channel, volume, 0);
    if (startMs > 0) streams.Seek(channel, startMs);
    if (skipThreshold > 0) streams.SkipSilence(channel, skipThreshold);
    streams.SetVoiceAgc(channel, level);
    streams.Play(channel, false);
}

// Only voices fade: an actor's number is also the owner tag 0 that scripts
// give their music, which must play on when actor 0's window turns a page.
void TEngineVoice::FadeOut(const std::string& character, int32_t ms) {
    const int32_t actor = ActorOf(ActiveSettings(), character);
    TSSound& streams = sound_.Streams();
    for (int i = 0; i < TSSound::kChannels; ++i) {
        const uint8_t state = streams.State(i);
        // Only channels in the play or loop state are faded, by ramping their volume to 0 over ms.
        if (streams.Owner(i) == actor && streams.Group(i) == kVoiceGroup && (state == psPLAY || state == psLOOP))
            streams.SetVolume(i, 0, ms);
    }
}

// ---- animations -------------------------------------------------------------

void TEngineAnimationSound::PlayEffect(int32_t channel, const std::string& name, const std::vector<uint8_t>& pcm,
                                       int32_t volume, bool loop) {
    if (!sound_) return;
    TDSound& effects = sound_->Effects();
    // When the PCM cannot be loaded on the channel, nothing plays.
    if (!effects.LoadFromMemory(channel, pcm, false, kEffectGroup, name)) return;
    effects.SetVolume(channel, std::clamp(volume, 0, 255));
    effects.Play(channel, loop, 0);
}

void TEngineAnimationSound::StopEffect(int32_t channel) {
    if (sound_) sound_->Effects().Stop(channel);
}

int32_t TEngineAnimationSound::VoiceLevel(int32_t streamChannel) {
    // The level times 255 is rounded half to even and clamped to 0..255. For example, 0.5 gives
    // 127.5, which rounds to 128.
    return sound_ ? std::clamp(RoundHalfEven(sound_->Streams().Level(streamChannel, 2) * 255), 0, 255) : 0;
}

}  // namespace zel
