/*
 * Mixes the sixteen-slot track table into one 16-bit double buffer, stores each channel's
 * fixed-size save record, and drives the stream channels (TSSound) through a ring wave on the
 * device's last channel. The mixer's worker calls Refill once per half. Refill runs
 * TOggPlayer::MixHalf, where each attached TOggData adds one half into 32-bit sums that the master
 * factor then scales. TSSound keeps, per channel, a record that saves write and read back, beside
 * a track whose runtime state overrides the record's volume, state, position and bands when
 * saving. ApplyState rebuilds every channel from read records: it loads, seeks, fades in and
 * resumes.
 */
#include "sound/OggPlayerLib.h"

#include <cmath>
#include <cstring>

#include "base/ByteFields.h"
#include "base/ErrorLog.h"
#include "base/Errors.h"
#include "base/IntMath.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "platform/Clock.h"
#include "sound/SoundDevice.h"

namespace zel {

// ---- mixer of the tracks ----------------------------------------------------

TOggPlayer::TOggPlayer(size_t length, IClock*, PositionFn position)
    : mix_(length / 8 * 8 / 2, 0), acc_(mix_.size() / 2), position_(std::move(position)) {}

// Out-of-range slots are ignored. A non-null track is first removed from any other slot, so no
// track is mixed twice in one half.
void TOggPlayer::SetTrack(int i, TOggData* track) {
    if (i < 0 || i >= kSlots) return;
    std::lock_guard<std::mutex> l(tableLock_);
    if (track)
        for (TOggData*& s : slots_)
            if (s == track) s = nullptr;
    slots_[static_cast<size_t>(i)] = track;
}

void TOggPlayer::SwapTracks(int i, int j) {
    if (i < 0 || i >= kSlots || j < 0 || j >= kSlots) return;
    std::lock_guard<std::mutex> l(tableLock_);
    std::swap(slots_[static_cast<size_t>(i)], slots_[static_cast<size_t>(j)]);
}

// Each call flips to the other half and fills it. The lag is the play cursor's offset within a
// half in milliseconds, at 176.4 bytes per ms (44100 frames × 4 bytes / 1000). For example, cursor
// 8820 with size 32768 gives 8820 / 176.4 = 50 ms.
bool TOggPlayer::MixHalf() {
    half_ ^= 1;
    const size_t n = mix_.size() / 2;  // samples in a half
    int16_t* out = mix_.data() + static_cast<size_t>(half_) * n;
    size_t cursor = 0, size = 0;
    int64_t lag = 0;
    if (position_ && position_(cursor, size) && size > 0)
        lag = std::llround(static_cast<double>(cursor % (size / 2)) / 176.4);
    lag_.store(lag);
    std::lock_guard<std::mutex> l(tableLock_);
    // The sums are cleared under tableLock_, so a track swapped in or out meanwhile is never
    // half-mixed.
    std::fill(acc_.begin(), acc_.end(), 0);
    bool sounded = false;
    for (TOggData* t : slots_)
        if (t && t->DecodeNextHalf(lag, acc_.data()) > 0) sounded = true;
    const int64_t master = master_.load();
    // The master factor runs 0-255, 255 being unity; sums past the 16-bit range clip to ±32767.
    for (size_t k = 0; k < n; ++k)
        out[k] = static_cast<int16_t>(std::clamp<int64_t>(master * acc_[k] / 255, -32767, 32767));
    return sounded;
}

// ---- records ------------------------------------------------------------------

void WriteStreamRecord(TMemoryStream& s, const TStreamRecord& r) {
    // The layout is fixed: a 127-byte name, then the fields in this order, then 116 zero bytes of
    // padding. ReadStreamRecord must mirror it field by field.
    WriteShortText(s, 127, r.name);
    s.WriteI32(r.volume);
    s.WriteI32(r.fadeMs);
    s.WriteI32(r.silence);
    s.WriteI32(r.seekMs);
    s.WriteU8(r.state);
    for (float b : r.bands) s.WriteF32(b);
    s.WriteI32(r.group);
    s.WriteI32(r.owner);
    s.WriteI32(r.agcLevel);
    s.WriteF32(r.position);
    s.WriteI32(r.agcRate);
    s.WriteI32(r.agcGain);
    s.WriteI32(r.agcThreshold);
    for (int k = 0; k < 116; ++k) s.WriteU8(0);
}

TStreamRecord ReadStreamRecord(TMemoryStream& s) {
    // The whole record's size is checked up front, so a short stream fails before any field is
    // read.
    s.Require(kStreamRecordBytes);
    TStreamRecord r;
    r.name = ReadShortText(s, 127);
    r.volume = s.ReadI32();
    r.fadeMs = s.ReadI32();
    r.silence = s.ReadI32();
    r.seekMs = s.ReadI32();
    r.state = s.ReadU8();
    for (float& b : r.bands) {
        b = s.ReadF32();
        if (!std::isfinite(b)) throw EStreamError("stream channel record: an equalizer gain is not a number");
    }
    r.group = s.ReadI32();  // any number; the group table is read clamped
    r.owner = s.ReadI32();
    r.agcLevel = s.ReadI32();
    r.position = s.ReadF32();
    if (!std::isfinite(r.position)) throw EStreamError("stream channel record: the position is not a number");
    r.agcRate = s.ReadI32();
    r.agcGain = s.ReadI32();
    r.agcThreshold = s.ReadI32();
    s.Skip(116);
    // A state above psLOOP reads as psNONE, so ApplyState will not try to play it.
    if (r.state > psLOOP) r.state = psNONE;
    return r;
}

// ---- stream channels ----------------------------------------------------------

namespace {
// At least 0x4000 bytes, rounded down to whole 8-byte units (two halves of 4-byte stereo frames).
// For example, 10000 gives 16384 and 20001 gives 20000.
size_t StreamLengthOf(size_t configured) { return std::max<size_t>(configured, 0x4000) / 8 * 8; }
}  // namespace

TSSound::TSSound(TDDSD7& device, TGroupVolumes& groups, TSoundFiles files, IClock& clock, size_t streamLength)
    : device_(device),
      groups_(groups),
      files_(std::move(files)),
      clock_(clock),
      length_(StreamLengthOf(streamLength)),
      deviceChannel_(device.ChannelCount() - 1),
      player_(length_, &clock,
              [this](size_t& cursor, size_t& size) {
                  // The lag MixHalf derives is measured against the play cursor of the same device
                  // channel the ring plays on.
                  cursor = device_.Mixer().PlayCursor(deviceChannel_);
                  size = length_;
                  return true;
              }),
      silence_(length_ / 4, 0) {
    for (int i = 0; i < kChannels; ++i) {
        tracks_[static_cast<size_t>(i)] = std::make_unique<TOggData>(length_, &clock_);
        player_.SetTrack(i, tracks_[static_cast<size_t>(i)].get());
    }
    // Refill is invoked with the wave, the byte count and the offset of the half to fill.
    ring_ = device_.Mixer().CreateWave(length_, true,
                                       [this](TDDSDWaveData& w, int, size_t len, size_t off) { Refill(w, len, off); });
    SetActive(true);
    ClearAll();
}

TSSound::~TSSound() {
    // The wave is detached and its worker stopped before the slots are emptied, so no Refill can
    // mix a track while tracks_ is being destroyed.
    device_.Mixer().SetWave(deviceChannel_, nullptr);
    ring_->StopWorker();
    for (int i = 0; i < kChannels; ++i) player_.SetTrack(i, nullptr);
}

void TSSound::Refill(TDDSDWaveData& wave, size_t length, size_t offset) {
    // Snapshot taken before mixing: a Play that lands during the mix changes plays_, which keeps
    // the ring awake.
    const uint64_t plays = plays_.load();
    bool sounded = false;
    if (enabled_.load()) {
        sounded = player_.MixHalf();
        device_.Mixer().WriteWave(wave, offset, player_.CurrentHalf(), std::min(length, player_.HalfBytes()));
    } else {
        device_.Mixer().WriteWave(wave, offset, silence_.data(), std::min(length, silence_.size() * 2));
    }
    // Both halves silent and no track started meanwhile: the ring is quiet
    // until the next Play wakes it.
    quietHalves_ = sounded ? 0 : std::min(quietHalves_ + 1, 2);
    wave.SetQuiet(quietHalves_ == 2 && plays_.load() == plays);
}

// Enabling starts the channel looping only if it is not already playing, so a repeat call does not
// restart the ring's cursor.
void TSSound::SetActive(bool on) {
    TSoundMixer& m = device_.Mixer();
    if (on) {
        m.SetWave(deviceChannel_, ring_);
        if (!(m.Status(deviceChannel_) & TSoundMixer::kPlaying)) m.PlayLoopFromStart(deviceChannel_);
    } else {
        m.SetWave(deviceChannel_, nullptr);
    }
    enabled_.store(on);
}

// An unresolved name clears the channel but keeps the name, cut to 127 bytes, in the record. Open
// may raise EZelError for a non-Vorbis file. Owner and group change only on success.
bool TSSound::Load(int i, std::string_view name, int32_t owner, bool force, int32_t group) {
    if (!Valid(i)) return false;
    TStreamRecord& r = rec_[static_cast<size_t>(i)];
    const std::string path = files_.resolve ? files_.resolve(name) : std::string();
    if (path.empty()) {
        Clear(i);
        r.name = CutToBytes(name, 127);
        return false;
    }
    // Unless forced, reloading the already loaded file (matched case-insensitively) keeps its
    // playback untouched.
    if (!force && tracks_[static_cast<size_t>(i)]->Loaded() && EqualsNoCase(r.name, CutToBytes(path, 127))) return true;
    std::unique_ptr<TMemoryStream> file = files_.open ? files_.open(path) : nullptr;
    if (!file || !tracks_[static_cast<size_t>(i)]->Open(std::move(file))) return false;
    r.name = CutToBytes(path, 127);
    r.group = group;
    r.owner = owner;
    return true;
}

void TSSound::Clear(int i) {
    if (!Valid(i)) return;
    TOggData& t = *tracks_[static_cast<size_t>(i)];
    t.Pause();
    t.Unload();
    // The ramp goes to unity at once, so the next load starts at full volume.
    t.SetVolumeRamp(0, 1.0);
    t.SetShaping(TTrackShaping{});
    // The record loses its file, state and band gains; the stored volume,
    // the gain-control settings and the group stay as the script set them.
    TStreamRecord& r = rec_[static_cast<size_t>(i)];
    const TStreamRecord fresh{};
    r.name = fresh.name;
    r.state = fresh.state;
    r.bands = fresh.bands;
}

void TSSound::ClearAll() {
    for (int i = 0; i < kChannels; ++i) Clear(i);
}

void TSSound::Play(int i, bool loop) {
    if (!Valid(i)) return;
    TOggData& t = *tracks_[static_cast<size_t>(i)];
    // The group factor is refreshed at every start, so a group volume changed while the track was
    // stopped takes effect.
    t.SetGroupFactor(GroupVolume(groups_, rec_[static_cast<size_t>(i)].group));
    t.Play(loop);
    ++plays_;
    // The ring's quiet flag is cleared and the mixer woken, because a quiet ring is only restarted
    // by a Play.
    ring_->SetQuiet(false);
    device_.Mixer().Wake();
}

void TSSound::Stop(int i) {
    if (Valid(i)) tracks_[static_cast<size_t>(i)]->StopAndRewind();
}

void TSSound::Pause(int i) {
    if (Valid(i)) tracks_[static_cast<size_t>(i)]->Pause();
}

void TSSound::Seek(int i, int32_t ms) {
    if (!Valid(i)) return;
    rec_[static_cast<size_t>(i)].seekMs = ms;
    tracks_[static_cast<size_t>(i)]->Seek(ms / 1000.0);
}

void TSSound::SkipSilence(int i, int32_t threshold) {
    if (!Valid(i)) return;
    // The threshold is stored even when 0 or negative; only a positive one scans.
    rec_[static_cast<size_t>(i)].silence = threshold;
    if (threshold > 0) tracks_[static_cast<size_t>(i)]->SkipSilence(threshold);
}

void TSSound::SetVolume(int i, int32_t volume, int32_t fadeMs) {
    if (!Valid(i)) return;
    TStreamRecord& r = rec_[static_cast<size_t>(i)];
    TOggData& t = *tracks_[static_cast<size_t>(i)];
    t.SetGroupFactor(GroupVolume(groups_, r.group));
    r.volume = volume;
    r.fadeMs = fadeMs;
    // The 0-255 volume maps onto 0.0-1.0; for example, 128 gives a target of about 0.502 over
    // fadeMs / 1000 seconds.
    t.SetVolumeRamp(fadeMs / 1000.0, volume / 255.0);
}

void TSSound::SetGroup(int i, int32_t group) {
    if (Valid(i)) rec_[static_cast<size_t>(i)].group = group;  // kept as given; read clamped
}

void TSSound::SetAgc(int i, int32_t level, int32_t gain, int32_t rate, int32_t threshold) {
    if (!Valid(i)) return;
    TStreamRecord& r = rec_[static_cast<size_t>(i)];
    TOggData& t = *tracks_[static_cast<size_t>(i)];
    // Every value must be nonzero. Level and threshold scale from 0-255 onto 0-30000 (128 gives
    // 15059), rate is per mille (50 gives 0.05), and gain maps onto 0.0-1.0. Otherwise the track
    // takes TTrackShaping's default settings and the record stores zeros.
    if (level != 0 && gain != 0 && rate != 0 && threshold != 0) {
        t.SetGainControl(static_cast<int32_t>(std::lround(level / 255.0 * 30000)),
                         static_cast<int32_t>(std::lround(threshold / 255.0 * 30000)),
                         static_cast<float>(rate / 1000.0), static_cast<float>(gain / 255.0));
        r.agcLevel = level, r.agcGain = gain, r.agcRate = rate, r.agcThreshold = threshold;
    } else {
        t.SetGainControl(0, 800, 0.05f, 1.0f);
        r.agcLevel = r.agcGain = r.agcRate = r.agcThreshold = 0;
    }
}

void TSSound::SetEqualizer(int i, const std::vector<int32_t>& gains, int32_t ms) {
    // Fewer than two gains leaves the equalizer as it is; each gain maps 255 to unity.
    if (!Valid(i) || gains.size() < 2) return;
    std::vector<float> points;
    for (int32_t g : gains) points.push_back(static_cast<float>(g / 255.0));
    tracks_[static_cast<size_t>(i)]->SetEqualizerCurve(points, ms / 1000.0);
}

std::string TSSound::FileName(int i) const { return Valid(i) ? rec_[static_cast<size_t>(i)].name : std::string(); }
uint8_t TSSound::State(int i) const { return Valid(i) ? tracks_[static_cast<size_t>(i)]->State() : 0; }
uint8_t TSSound::HeardState(int i) const { return Valid(i) ? tracks_[static_cast<size_t>(i)]->HeardState() : 0; }
int32_t TSSound::Volume(int i) const { return Valid(i) ? rec_[static_cast<size_t>(i)].volume : 255; }
int32_t TSSound::TargetVolume(int i) const {
    // The value comes from the track's ramp target rather than the record, rounded half to even;
    // 0.5 × 255 = 127.5 gives 128.
    return Valid(i) ? RoundHalfEven(tracks_[static_cast<size_t>(i)]->TargetVolume() * 255) : 255;
}
int32_t TSSound::Group(int i) const { return Valid(i) ? rec_[static_cast<size_t>(i)].group : 0; }
int32_t TSSound::Owner(int i) const { return Valid(i) ? rec_[static_cast<size_t>(i)].owner : 0; }
double TSSound::Level(int i, int mode) { return Valid(i) ? tracks_[static_cast<size_t>(i)]->Level(mode) : 0; }
int32_t TSSound::DecoderMs(int i) {
    return Valid(i) ? RoundHalfEven(tracks_[static_cast<size_t>(i)]->DecoderTime() * 1000) : 0;
}
int32_t TSSound::AudibleMs(int i) {
    return Valid(i) ? RoundHalfEven(tracks_[static_cast<size_t>(i)]->AudiblePosition() * 1000) : 0;
}
int32_t TSSound::TotalMs(int i) const {
    return Valid(i) ? RoundHalfEven(tracks_[static_cast<size_t>(i)]->TotalTime() * 1000) : 0;
}
std::array<int32_t, 4> TSSound::Agc(int i) const {
    if (!Valid(i)) return {0, 0, 0, 0};
    const TStreamRecord& r = rec_[static_cast<size_t>(i)];
    return {r.agcLevel, r.agcGain, r.agcRate, r.agcThreshold};
}

bool TSSound::GroupHeard(int32_t group) const {
    for (int i = 0; i < kChannels; ++i)
        if (rec_[static_cast<size_t>(i)].group == group && HeardState(i) == psPLAY) return true;
    return false;
}

void TSSound::Swap(int i, int j) {
    if (!Valid(i) || !Valid(j) || i == j) return;
    std::swap(rec_[static_cast<size_t>(i)], rec_[static_cast<size_t>(j)]);
    // Record, track and mixer slot move together, so each channel index keeps its own file and
    // runtime state.
    std::swap(tracks_[static_cast<size_t>(i)], tracks_[static_cast<size_t>(j)]);
    player_.SwapTracks(i, j);
}

// Refreshes every track's group factor from the group table.
void TSSound::ReapplyVolumes() {
    for (int i = 0; i < kChannels; ++i)
        tracks_[static_cast<size_t>(i)]->SetGroupFactor(GroupVolume(groups_, rec_[static_cast<size_t>(i)].group));
}

void TSSound::SaveState(TMemoryStream& s) {
    for (int i = 0; i < kChannels; ++i) {
        TStreamRecord& r = rec_[static_cast<size_t>(i)];
        TOggData& t = *tracks_[static_cast<size_t>(i)];
        // The volume, state, position and bands are taken from the track, since fades, playback
        // and equalizer fades change them without updating the record.
        r.volume = static_cast<int32_t>(std::lround(t.TargetVolume() * 255));
        r.state = t.State();
        r.position = static_cast<float>(t.DecoderTime());
        r.bands = t.Shaping().bands;
        WriteStreamRecord(s, r);
    }
}

std::vector<TStreamRecord> TSSound::ReadState(TMemoryStream& s) {
    // All sixteen records are checked for presence before any is parsed.
    s.RequireItems(kChannels, kStreamRecordBytes);
    std::vector<TStreamRecord> out;
    for (int i = 0; i < kChannels; ++i) out.push_back(ReadStreamRecord(s));
    return out;
}

void TSSound::ApplyState(const std::vector<TStreamRecord>& records) {
    ClearAll();
    for (int i = 0; i < kChannels && i < static_cast<int>(records.size()); ++i) {
        const TStreamRecord& r = records[static_cast<size_t>(i)];
        rec_[static_cast<size_t>(i)] = r;
        // Volume and gain control are applied even to an empty channel, so its settings survive
        // the next load.
        SetVolume(i, r.volume, 0);
        SetAgc(i, r.agcLevel, r.agcGain, r.agcRate, r.agcThreshold);
        if (r.state == psNONE) continue;
        try {
            // Forced: the record already names the file, which is not loaded yet.
            if (!Load(i, r.name, 0, true, r.group)) continue;
        } catch (const EZelError& e) {
            ReportError(e.what() + std::string(":") + r.name);
            continue;
        }
        // The position is clamped to 0-1e6 seconds before it is converted to milliseconds; a saved
        // 12.3456 s seeks to 12346 ms.
        Seek(i, static_cast<int32_t>(std::lround(std::clamp<double>(r.position, 0, 1e6) * 1000)));
        SetVolume(i, 0, 0);
        SetVolume(i, r.volume, 2000);  // resumes with a fade-in
        SetAgc(i, r.agcLevel, r.agcGain, r.agcRate, r.agcThreshold);
        TOggData& t = *tracks_[static_cast<size_t>(i)];
        // The current shaping is read back so that only the bands are replaced and the gain
        // control just set stays.
        TTrackShaping s = t.Shaping();
        s.bands = r.bands;
        t.SetShaping(s);
        if (r.state == psPLAY) Play(i, false);
        else if (r.state == psLOOP) Play(i, true);
    }
}

}  // namespace zel
