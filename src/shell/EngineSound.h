// The engine's sound as the shell and the interpreters reach it: the one
// TSound over the sound device, paused, resumed and stopped by the engine
// system object (ISoundSystem), watched by script waits (IScriptSound), and
// driven by the snd and dsnd command words (RegisterSoundCommands); the one
// voice player of message windows and the backlog (TEngineVoice), and the
// sound of animations (TEngineAnimationSound).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "anim/AnimationBmpLib.h"
#include "anim/MessageLib.h"
#include "script/ZelScriptServices.h"
#include "shell/ShellInterfaces.h"
#include "sound/Sound.h"

namespace zel {

class IClock;
class IGameStorage;
class TDDSD7;
struct TSystemData;

// Volume group of voices, and of effects.
inline constexpr int32_t kVoiceGroup = 1, kEffectGroup = 2;

// The player's volumes: group 0 (music), 1 (voices) and 2 (effects) from
// BGMVolume, VOICEVolume, SEVolume times the game's MulBGMVolume,
// MulVOICEVolume, MulSEVolume / 256, or 0 while BGMMute, VOICEMute, SEMute
// is 1. When any of the three differs from what the sound holds, all three
// are set and the playing sounds follow at once (effects at their next
// start). Start-up and the configuration screens call it.
void ApplyVolumeSettings(TSound& sound, const TSystemData& cfg);

// The one voice player: message windows speak through it and the backlog
// replays through it, each voice once on a stream channel in the voice group.
class TEngineVoice final : public IMessageVoice {
public:
    explicit TEngineVoice(TSound& sound) : sound_(sound) {}
    // The no-wait flag of the skip modes (the game script's): while it is
    // set, windows start no voice.
    void SetNoWait(std::function<bool()> noWait) { noWait_ = std::move(noWait); }

    void Stop(int32_t channel) override;
    // The speaker's actor is the first of the 32 actor lists that names them
    // (or holds "*"), 31 when none does; a muted actor (ActorMute) and the
    // skip modes play nothing. The voice is loaded with the actor as owner
    // tag, at ActorVolume[actor] x the window's voice volume / 255, from its
    // start position, past its leading silence, with its gain control.
    void Play(const TMessageVoice& voice) override;
    // Every voice of the speaker's actor still playing fades out over ms.
    void FadeOut(const std::string& character, int32_t ms) override;
    // The backlog's replay of a logged voice: the channel is cleared first,
    // the voice plays at the volume given (the entry's, already scaled by
    // its speaker's), owner tag 0, whatever the actor's mute switch says.
    void Replay(int32_t channel, const std::string& file, int32_t volume, int32_t startMs, int32_t skipThreshold,
                int32_t level);

private:
    void Start(int32_t channel, const std::string& file, int32_t owner, int32_t volume, int32_t startMs,
               int32_t skipThreshold, int32_t level);

    TSound& sound_;
    std::function<bool()> noWait_;
};

// The sounds of animations over the engine's channels: an animation plays its
// sounds on its image object's effect channel and its lip-sync loops follow
// the level of its object's stream channel (where a message window speaks).
// Silent until a sound is attached.
class TEngineAnimationSound final : public IAnimationSound {
public:
    void Attach(TSound* sound) { sound_ = sound; }
    void PlayEffect(int32_t channel, const std::string& name, const std::vector<uint8_t>& pcm, int32_t volume,
                    bool loop) override;
    void StopEffect(int32_t channel) override;
    // The average level of both sides x 255, rounded.
    int32_t VoiceLevel(int32_t streamChannel) override;

private:
    TSound* sound_ = nullptr;
};

class TEngineSound final : public ISoundSystem, public IScriptSound {
public:
    // streamLength: the "StreamLength" setting.
    TEngineSound(TDDSD7& device, IGameStorage& storage, IClock& clock, size_t streamLength);

    TSound& Sound() { return sound_; }
    TEngineVoice& Voice() { return voice_; }

    void PauseAll() override { sound_.SetActive(false); }
    void ResumeAll() override { sound_.SetActive(true); }
    void StopAll() override { sound_.StopAll(); }
    // ForceDirectSoundMode from the active settings.
    void ApplySettings() override;
    std::array<int32_t, 3> GroupLevels() const override { return levels_; }
    void SetGroupLevels(const std::array<int32_t, 3>& levels) override;

    // The play state: a wait for a channel ends when its decoder is done
    // (auto mode's wait for the voice uses the heard state, VoiceHeard).
    uint8_t StreamState(int32_t channel) override { return sound_.Streams().State(channel); }
    int32_t AudiblePositionMs(int32_t channel) override { return sound_.Streams().AudibleMs(channel); }
    bool VoiceHeard() override { return sound_.Streams().GroupHeard(1); }

private:
    TSound sound_;
    TEngineVoice voice_{sound_};
    // The levels as given (a level may exceed the 255 the sound holds).
    std::array<int32_t, 3> levels_{255, 255, 255};
};

}  // namespace zel
