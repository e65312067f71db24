/*
 * Decodes an Ogg Vorbis file held in memory into 44100 Hz stereo 16-bit chunks for a two-half ring
 * buffer. It applies loop points from the file's COMMENT tag, an equalizer, gain control and a
 * volume ramp. TDecoder wraps libvorbisfile over a shared byte vector through read, seek and tell
 * callbacks, and converts 22050 Hz or mono input to the output format. DecodeNextHalf alternates
 * between the halves of buf_ and calls DecodeChunk, which handles loop jumps and then shaping and
 * volume, and records when the chunk begins to be heard; AudiblePosition and Level measure from
 * that time. lock_ guards the decoder, file, loop slots, buffer and shaping, while rampLock_
 * guards only the volume ramp, so the ramp can be set without waiting for decoding.
 */
#include "sound/OggDataLib.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/Errors.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "base/SjisText.h"
#include "platform/Clock.h"

namespace zel {

// ---- loop tags --------------------------------------------------------------

namespace {

int32_t IntOr(const std::string& s, int32_t def) {
    int32_t v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    // A leading '+' is skipped because from_chars does not accept it. The whole text must parse:
    // "+3" gives 3, while "3x" or "" give def.
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e ? v : def;
}

double FloatOr(const std::string& s, double def) {
    double v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v, std::chars_format::general);
    // Infinities and NaN are also rejected.
    return r.ec == std::errc() && r.ptr == e && b != e && std::isfinite(v) ? v : def;
}

}  // namespace

void ParseLoopTags(std::string_view comment, double rate, TLoopSlots& slots) {
    size_t at = 0;
    // Using '<=' means the text after the last CRLF is read as a line, even when it is empty.
    while (at <= comment.size()) {
        size_t end = comment.find("\r\n", at);
        if (end == std::string_view::npos) end = comment.size();
        const std::string line = AsciiLower(comment.substr(at, end - at));
        // Skips the two characters of CRLF; after the last line this passes size and ends the
        // loop.
        at = end + 2;
        const std::vector<std::string> f = SplitFields(",", line, true, 5, true);
        const bool samples = f[0] == "*loopsample";
        // Only *looptime and *loopsample lines count; they are compared lowercased, so any letter
        // case matches.
        if (f[0] != "*looptime" && !samples) continue;
        const int32_t slot = IntOr(f[1], 0);
        // There are 16 slots, 0..15, and other slot numbers are ignored. A slot that does not
        // parse becomes 0.
        if (slot < 0 || slot > 15) continue;
        double start = FloatOr(f[2], 0), trigger = FloatOr(f[3], 0);
        if (samples) {
            // Sample positions become seconds by dividing by the rate: 88200 at 44100 Hz is 2.0 s.
            // Without a known rate the line is dropped.
            if (rate <= 0) continue;
            start /= rate;
            trigger /= rate;
        }
        TLoopSlot& s = slots[static_cast<size_t>(slot)];
        s.start = start;
        s.trigger = trigger;
        // The default of −1 lets DecodeChunk repeat the loop without limit.
        s.limit = IntOr(f[4], -1);
        // Each tag restarts its slot's count.
        s.counter = 0;
    }
}

TOggComments ReadOggComments(const vorbis_comment* vc) {
    TOggComments out;
    if (!vc) return out;
    for (int k = 0; k < vc->comments; ++k) {
        const std::string c = Sj(std::string_view(vc->user_comments[k], static_cast<size_t>(vc->comment_lengths[k])));
        const size_t eq = c.find('=');
        // The text is split at the first '='. Without one, the whole text is the name and the
        // value is empty.
        if (eq == std::string::npos) out.emplace_back(c, "");
        else out.emplace_back(c.substr(0, eq), c.substr(eq + 1));
    }
    return out;
}

TLoopSlots LoopTagsOf(const TOggComments& comments, double rate) {
    TLoopSlots slots{};
    // Only the first COMMENT tag, in any letter case, is read.
    for (const auto& [name, value] : comments)
        if (EqualsNoCase(name, "COMMENT")) {
            ParseLoopTags(value, rate, slots);
            break;
        }
    return slots;
}

// ---- decoder over bytes in memory -------------------------------------------

struct TOggData::TDecoder {
    std::shared_ptr<const std::vector<uint8_t>> file;
    size_t pos = 0;
    OggVorbis_File vf{};
    bool open = false;
    // The second copy of a 22050 Hz frame that did not fit its chunk.
    bool pending = false;
    int16_t pendL = 0, pendR = 0;

    static size_t Read(void* ptr, size_t size, size_t count, void* self) {
        auto* d = static_cast<TDecoder*>(self);
        if (size == 0 || count == 0) return 0;
        const size_t left = d->file->size() - d->pos;
        // Returns whole items only: size 2, count 100 and 51 bytes left copy 50 bytes and return
        // 25. At the end of the data it returns 0.
        const size_t n = std::min(size * count, left) / size * size;
        std::memcpy(ptr, d->file->data() + d->pos, n);
        d->pos += n;
        return n / size;
    }
    static int Seek(void* self, ogg_int64_t off, int whence) {
        auto* d = static_cast<TDecoder*>(self);
        // SEEK_END counts from the size. A target outside 0..size fails with −1 and leaves pos
        // unchanged.
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(d->pos) : int64_t(d->file->size());
        const int64_t to = base + off;
        if (to < 0 || to > int64_t(d->file->size())) return -1;
        d->pos = static_cast<size_t>(to);
        return 0;
    }
    static long Tell(void* self) { return static_cast<long>(static_cast<TDecoder*>(self)->pos); }

    explicit TDecoder(std::shared_ptr<const std::vector<uint8_t>> f) : file(std::move(f)) {
        // There is no close callback, because the bytes belong to the shared vector.
        const ov_callbacks cb{Read, Seek, nullptr, Tell};
        // The callbacks receive this pointer, which is why copying the decoder is deleted.
        open = ov_open_callbacks(this, &vf, nullptr, 0, cb) == 0;
    }
    ~TDecoder() {
        if (open) ov_clear(&vf);
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    void SeekTo(double seconds) {
        // A pending duplicate frame belongs to the old position, so it is dropped.
        pending = false;
        if (seconds <= 0) ov_pcm_seek(&vf, 0);
        // The library refuses a time at the very end: the end is a sample position.
        else if (ov_time_seek(&vf, seconds) != 0 && seconds >= ov_time_total(&vf, -1))
            ov_pcm_seek(&vf, ov_pcm_total(&vf, -1));
    }

    enum TEnd { kMore, kEnd, kFailed };
    // Decodes into dst as 44100 Hz stereo until bytes are written or the
    // file ends (kEnd) or fails (kFailed, also for formats other than 44100 or
    // 22050 Hz in one or two channels). Adds the bytes written to out.
    TEnd ReadConverted(int16_t* dst, size_t bytes, size_t& out) {
        const size_t frames = bytes / 4;
        // out counts the bytes already written, so a later call on a part-filled chunk continues
        // at frame out / 4.
        size_t f = out / 4;
        if (pending && f < frames) {
            dst[2 * f] = pendL;
            dst[2 * f + 1] = pendR;
            ++f;
            pending = false;
        }
        char buf[4096];
        while (f < frames) {
            const vorbis_info* vi = ov_info(&vf, -1);
            if (!vi) return kFailed;
            const int ch = vi->channels;
            // rep is how many output frames each input frame gives: 2 at 22050 Hz.
            const int rep = vi->rate == 44100 ? 1 : vi->rate == 22050 ? 2 : 0;
            if (rep == 0 || (ch != 1 && ch != 2)) return kFailed;
            const size_t inFrame = static_cast<size_t>(ch) * 2;
            // Asks for only as many input frames as fill the rest after repetition: with 100
            // frames left at 22050 Hz it asks for 50. With 1 left it still asks for 1, and the
            // second copy becomes pending.
            const size_t want = std::max<size_t>(1, (frames - f) / static_cast<size_t>(rep));
            const size_t ask = std::min(sizeof buf / inFrame, want) * inFrame;
            int section = 0;
            // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples; section reports
            // which link of the stream the data came from.
            const long n = ov_read(&vf, buf, static_cast<int>(ask), 0, 2, 1, &section);
            // A hole is a gap in the data, not the end, so reading goes on.
            if (n == OV_HOLE) continue;
            if (n == 0) {
                out = f * 4;
                return kEnd;
            }
            if (n < 0) {
                out = f * 4;
                return kFailed;
            }
            const vorbis_info* si = ov_info(&vf, section);
            // A link whose channel count or rate differs from the current format fails, since rep
            // and the channel handling were chosen for that format.
            if (!si || si->channels != ch || si->rate != vi->rate) return kFailed;
            const size_t got = static_cast<size_t>(n) / inFrame;
            for (size_t k = 0; k < got; ++k) {
                int16_t l, r;
                std::memcpy(&l, buf + k * inFrame, 2);
                // Mono is copied to both sides.
                if (ch == 2) std::memcpy(&r, buf + k * inFrame + 2, 2);
                else r = l;
                for (int c = 0; c < rep; ++c) {
                    if (f < frames) {
                        dst[2 * f] = l;
                        dst[2 * f + 1] = r;
                        ++f;
                    } else {
                        // Only the second copy of the chunk's last frame can overflow, and it is
                        // written first on the next call.
                        pending = true;
                        pendL = l;
                        pendR = r;
                    }
                }
            }
        }
        out = f * 4;
        return kMore;
    }
};

// ---- TOggData ---------------------------------------------------------------

TOggData::TOggData(size_t bufferLength, IClock* clock)
    : clock_(clock), buf_(std::max<size_t>(bufferLength / 8 * 8, 8) / 2) {}

TOggData::~TOggData() = default;

int64_t TOggData::NowMs() const {
    // An injected clock, when set, replaces the steady clock.
    if (clock_) return static_cast<int64_t>(clock_->NowMs());
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TOggData::Open(std::unique_ptr<TMemoryStream> stream) {
    if (!stream) return false;
    return Open(std::make_shared<const std::vector<uint8_t>>(stream->TakeBytes()));
}

bool TOggData::Open(std::shared_ptr<const std::vector<uint8_t>> file) {
    if (!file) return false;
    // The previous track is unloaded first. A file that libvorbisfile cannot open throws, leaving
    // nothing loaded.
    Unload();
    auto dec = std::make_unique<TDecoder>(file);
    if (!dec->open) throw EZelError(Sj("ファイルの読み込みに失敗"));
    vendor_.clear();
    comments_.clear();
    if (const vorbis_comment* vc = ov_comment(&dec->vf, -1)) {
        if (vc->vendor) vendor_ = Sj(vc->vendor);
        comments_ = ReadOggComments(vc);
    }
    const vorbis_info* vi = ov_info(&dec->vf, -1);
    channels_ = vi ? vi->channels : 0;
    rate_ = vi ? static_cast<int>(vi->rate) : 0;
    seekable_ = ov_seekable(&dec->vf) != 0;
    totalSamples_ = std::max<int64_t>(ov_pcm_total(&dec->vf, -1), 0);
    totalTime_ = std::max(ov_time_total(&dec->vf, -1), 0.0);
    // Loop slots are read with the file's rate so that *loopsample positions turn into seconds.
    const TLoopSlots slots = LoopTagsOf(comments_, rate_);
    {
        std::lock_guard<std::mutex> l(lock_);
        // The decoder, file and slots change together under lock_, and loaded_ is set only after
        // the swap.
        dec_ = std::move(dec);
        file_ = std::move(file);
        slots_ = slots;
    }
    loaded_.store(true);
    return true;
}

void TOggData::Unload() {
    // Stops and rewinds while the old decoder still exists.
    StopAndRewind();
    loaded_.store(false);
    comments_.clear();
    vendor_.clear();
    channels_ = rate_ = 0;
    totalSamples_ = 0;
    totalTime_ = 0;
    std::unique_ptr<TDecoder> old;
    {
        std::lock_guard<std::mutex> l(lock_);
        // The old decoder is moved out here and destroyed when the function returns, after the
        // lock is released.
        old = std::move(dec_);
        file_.reset();
        ClearBufferLocked();
        slots_ = TLoopSlots{};
        // The gain-control defaults are restored, with target 0 turning it off.
        shaping_.agcTarget = 0;  // gain control off
        shaping_.agcThreshold = 800;
        shaping_.agcRate = 0.05f;
        shaping_.agcGain = 1.0f;
        agc_.Configure(0, 800, 0.05f, 1.0f);
        agc_.Reset();
    }
}

void TOggData::Play(bool loop) {
    loop_.store(loop);
    playing_.store(true);
}

void TOggData::Pause() {
    playing_.store(false);
    // Pause also clears looping, so Play has to name the mode again.
    loop_.store(false);
}

void TOggData::StopAndRewind() {
    Pause();
    // Seek takes lock_ itself, so it runs before this lock is taken; std::mutex is not recursive.
    Seek(0);
    std::lock_guard<std::mutex> l(lock_);
    for (TLoopSlot& s : slots_) s.counter = 0;
    ClearBufferLocked();
}

void TOggData::SeekLocked(double seconds) {
    // The time is clamped into the file's length; a stream that cannot seek ignores the request.
    if (dec_ && seekable_) dec_->SeekTo(std::clamp(seconds, 0.0, totalTime_));
}

void TOggData::Seek(double seconds) {
    if (!loaded_.load() || !std::isfinite(seconds)) return;
    std::lock_guard<std::mutex> l(lock_);
    SeekLocked(seconds);
}

void TOggData::SetVolumeRamp(double seconds, double target) {
    if (!std::isfinite(target)) target = 0;
    target = std::clamp(target, 0.0, 2.0);
    // The volume is held as an integer in kRampOne units, from 0 to 2 of them.
    const auto t = static_cast<int64_t>(target * kRampOne);
    std::lock_guard<std::mutex> l(rampLock_);
    rampTarget_ = t;
    // Below 10 ms, or for NaN, the volume jumps at once.
    if (!(seconds >= 0.01)) {
        rampCur_ = t;
        rampStep_ = 0;
    } else {
        // The step is per frame over seconds × 44100 frames, with seconds capped at 1e6. A
        // difference smaller than the frame count still moves one unit a frame, so the ramp always
        // finishes.
        rampStep_ = static_cast<int64_t>(static_cast<double>(t - rampCur_) / (std::min(seconds, 1e6) * 44100.0));
        if (rampStep_ == 0 && t != rampCur_) rampStep_ = t > rampCur_ ? 1 : -1;
    }
    // Bumping the generation tells an ApplyVolume already working from a copy not to write its
    // older ramp back.
    ++rampGen_;
}

double TOggData::TargetVolume() const {
    std::lock_guard<std::mutex> l(rampLock_);
    return static_cast<double>(rampTarget_) / kRampOne;
}

double TOggData::CurrentVolume() const {
    std::lock_guard<std::mutex> l(rampLock_);
    return static_cast<double>(rampCur_) / kRampOne;
}

// 0 means not loaded, 1 loaded but stopped or paused, 2 playing once, 3 looping.
uint8_t TOggData::State() const {
    if (!loaded_.load()) return 0;
    if (!playing_.load()) return 1;
    return loop_.load() ? 3 : 2;
}

// Once the track has stopped, the state recorded for the last chunk is reported, since that
// chunk's sound may still be playing.
uint8_t TOggData::HeardState() const { return playing_.load() ? State() : chunkState_.load(); }

// Decodes into dst until bytes are filled; the file's end loops or stops the
// track, a failure stops it. Returns the bytes decoded. Lock held.
size_t TOggData::ReadLocked(int16_t* dst, size_t bytes, bool& failed) {
    size_t out = 0;
    bool emptyRound = false;  // a looped file that gives nothing must not spin
    while (out < bytes && dec_) {
        const size_t before = out;
        const TDecoder::TEnd e = dec_->ReadConverted(dst, bytes, out);
        if (e == TDecoder::kMore) break;
        if (e == TDecoder::kFailed) {
            failed = true;
            break;
        }
        // At the end, looping seeks to 0 and reads again. If a round that follows such a seek adds
        // nothing, this test fails and the track stops, so a file that decodes to nothing ends
        // after one retry.
        if (loop_.load() && !(emptyRound && out == before)) {
            emptyRound = out == before;
            dec_->SeekTo(0);
            continue;
        }
        playing_.store(false);
        loop_.store(false);
        // Without looping, the end stops the track and rewinds it, so a later Play starts from the
        // top.
        dec_->SeekTo(0);
        break;
    }
    return out;
}

void TOggData::ApplyVolume(int16_t* pcm, size_t frames) {
    int64_t cur, target, step;
    uint64_t gen;
    {
        std::lock_guard<std::mutex> l(rampLock_);
        // The ramp is copied under the lock and the samples are processed without it, so setters
        // wait only briefly.
        cur = rampCur_, target = rampTarget_, step = rampStep_, gen = rampGen_;
    }
    // ed combines the master and group levels, each read once per call.
    const int64_t ed = int64_t{master_.load()} * group_.load() / 256;
    for (size_t f = 0; f < frames; ++f) {
        if (step != 0) {
            // Within one step of the target the ramp lands on it and stops; the addition below
            // then adds zero.
            if (std::llabs(target - cur) < std::llabs(step)) {
                cur = target;
                step = 0;
            }
            cur += step;
        }
        // g is the frame's gain, applied below as g / 256.
        const int64_t g = (cur / 2822400) * ed / 256;
        for (int c = 0; c < 2; ++c) {
            int64_t v = int64_t{pcm[2 * f + c]} * g / 256;
            // With g at most 255 the sample only shrinks and stays within int16, so only gains
            // above unity need the clamp.
            if (g > 255) v = std::clamp<int64_t>(v, -32766, 32766);
            pcm[2 * f + c] = static_cast<int16_t>(v);
        }
    }
    std::lock_guard<std::mutex> l(rampLock_);
    if (gen == rampGen_) {  // the main thread set no new ramp meanwhile
        rampCur_ = cur;
        rampStep_ = step;
    }
}

void TOggData::ClearBufferLocked() {
    // A channel that never played keeps its buffer untouched.
    if (halfSilent_[0] && halfSilent_[1]) return;
    std::fill(buf_.begin(), buf_.end(), 0);
    halfSilent_[0] = halfSilent_[1] = true;
}

size_t TOggData::DecodeChunk(int16_t* dest, size_t length, int64_t lagMs, int32_t* mixInto, bool* destSilent) {
    // Whole frames only.
    length = length / 4 * 4;
    // Recorded before anything changes, so HeardState can report the state this chunk was decoded
    // in.
    chunkState_.store(State());
    {
        std::lock_guard<std::mutex> l(rampLock_);
        // A ramp that is below 1% and is aiming there pauses the track, so the check below outputs
        // silence.
        if (rampCur_ < kRampOne / 100 && rampTarget_ < kRampOne / 100) Pause();  // faded out: stops by itself
    }
    std::lock_guard<std::mutex> l(lock_);
    if (!loaded_.load() || !playing_.load() || !dec_) {
        // A half already marked silent is not zeroed again; a caller without a flag always gets
        // zeros.
        if (!destSilent || !*destSilent) std::memset(dest, 0, length);
        if (destSilent) *destSilent = true;
        return 0;
    }
    if (destSilent) *destSilent = false;
    // The chunk starts to be heard lagMs from now, and AudiblePosition and Level measure from that
    // moment.
    heardBegan_.store(NowMs() - lagMs);
    const double p = ov_time_tell(&dec_->vf);
    // The chunk length in seconds at 176400 bytes a second (44100 frames × 4 bytes): 35280 bytes
    // span 0.2 s.
    const double span = static_cast<double>(length) / 176400.0;
    bool failed = false;
    size_t got = 0;
    const TLoopSlot* jump = nullptr;
    for (TLoopSlot& s : slots_) {
        // The first slot whose trigger falls inside this chunk and is still under its limit makes
        // the jump, and a limited slot counts it.
        if (!jump && p <= s.trigger && s.trigger <= p + span && (s.limit == -1 || s.counter < s.limit)) {
            if (s.limit != -1) ++s.counter;
            jump = &s;
        } else if (s.trigger < p) {
            s.counter = 0;
        }
    }
    if (jump) {
        const size_t head =
            std::min<size_t>(static_cast<size_t>(std::llround((jump->trigger - p) * 176400.0 / 4)) * 4, length);
        got = ReadLocked(dest, head, failed);
        // The jump happens only if the head was filled and the file's end did not stop the track
        // meanwhile.
        if (got == head && !failed && playing_.load()) {
            SeekLocked(jump->start);
            // dest points to int16, so head bytes are head / 2 samples.
            got += ReadLocked(dest + head / 2, length - head, failed);
        }
    } else {
        got = ReadLocked(dest, length, failed);
    }
    if (got < length) std::memset(reinterpret_cast<uint8_t*>(dest) + got, 0, length - got);
    if (failed) {
        // A broken stream or an unplayable format: what was decoded plays, the
        // rest is silence, and a chunk that decoded nothing stops the track.
        if (got == 0) {
            playing_.store(false);
            loop_.store(false);
            SeekLocked(0);
        }
    }
    // Shaped after decoding and before the volume: the equalizer only while
    // some band is away from 1.0, then the gain control.
    if (eq_.Active()) eq_.Equalize(dest, length / 4);
    agc_.Process(dest, length);
    ApplyVolume(dest, length / 4);
    // Mixed in only when something was decoded, after the volume, as length / 2 int16 samples.
    if (mixInto && got > 0)
        for (size_t k = 0; k < length / 2; ++k) mixInto[k] += dest[k];
    return got;
}

size_t TOggData::DecodeNextHalf(int64_t lagMs, int32_t* mixInto) {
    // Halves alternate 0, 1, 0, and so on; lastHalf_ names the half just filled.
    const int h = lastHalf_.load() ^ 1;
    lastHalf_.store(h);
    const size_t half = buf_.size() / 2;
    // half is in int16 units, so half × 2 is its length in bytes. The half's silence flag is
    // passed along, so a stopped track zeroes each half only once.
    return DecodeChunk(buf_.data() + static_cast<size_t>(h) * half, half * 2, lagMs, mixInto, &halfSilent_[h]);
}

double TOggData::DecoderTime() {
    std::lock_guard<std::mutex> l(lock_);
    // This is the decoder's own position, which runs ahead of what is heard by the buffered sound.
    return dec_ ? std::max(ov_time_tell(&dec_->vf), 0.0) : 0.0;
}

double TOggData::AudiblePosition() {
    const double b = static_cast<double>(buf_.size() * 2) / 176400.0;
    const double elapsed = static_cast<double>(NowMs() - heardBegan_.load()) / 1000.0;
    // Subtracts one whole buffer and adds back the time already heard of the last chunk, capped at
    // the buffer length. With a 0.2 s buffer, the decoder at 10.0 s and 0.05 s elapsed, the result
    // is 9.85 s.
    const double pos = DecoderTime() - b + std::clamp(elapsed, 0.0, b);
    return std::clamp(pos, 0.0, totalTime_);
}

double TOggData::Level(int mode) {
    const size_t bytes = buf_.size() * 2;
    const double b = static_cast<double>(bytes) / 176400.0;
    const double elapsed = static_cast<double>(NowMs() - heardBegan_.load()) / 1000.0;
    // Outside the buffered span, the time does not fall inside the buffered sound, so the level is
    // 0.
    if (elapsed > b || elapsed < 0) return 0;
    // The elapsed time becomes a byte offset in whole frames. It is shifted by half the buffer
    // when lastHalf_ is 0 and then wrapped into the buffer.
    size_t off = static_cast<size_t>(elapsed * 176400.0) / 4 * 4;
    if (lastHalf_.load() == 0) off += bytes / 2;
    size_t frame = (off % bytes) / 4;
    const size_t frames = bytes / 4;
    int64_t sl = 0, sr = 0;
    std::lock_guard<std::mutex> l(lock_);
    // Averages absolute values over 256 frames, wrapping around the ring.
    for (int k = 0; k < 256; ++k, frame = (frame + 1) % frames) {
        sl += std::abs(int32_t{buf_[2 * frame]});
        sr += std::abs(int32_t{buf_[2 * frame + 1]});
    }
    const double al = static_cast<double>(sl) / 256.0, ar = static_cast<double>(sr) / 256.0;
    // Mode 0 is left, mode 1 is right, and any other mode is the mean of both; full scale gives
    // about 1.
    if (mode == 0) return al / 32768.0;
    if (mode == 1) return ar / 32768.0;
    return (al + ar) / 65536.0;
}

void TOggData::SkipSilence(int32_t threshold) {
    std::shared_ptr<const std::vector<uint8_t>> file;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (!dec_ || !seekable_) return;
        // The file is shared, not copied, so the scan reads the same bytes the track decodes.
        file = file_;
    }
    double t = DecoderTime();
    const double total = totalTime_;
    // A decoder of its own: the worker goes on playing from the track's.
    TDecoder scan(file);
    if (!scan.open) return;
    // 256 int16 values are 128 frames, or 512 bytes for ReadConverted.
    int16_t block[256];
    while (t < total) {
        scan.SeekTo(t);
        size_t out = 0;
        const TDecoder::TEnd e = scan.ReadConverted(block, sizeof block, out);
        int64_t sum = 0;
        for (size_t k = 0; k < out / 2; ++k) sum += std::abs(int32_t{block[k]});
        // Steps forward 0.2 s at a time until the block's mean absolute sample exceeds threshold.
        if (sum / 256 > threshold) break;
        if (e == TDecoder::kFailed) break;
        t += 0.2;
    }
    // If no sound is found before the last 0.2 s, the track goes to 0; otherwise it starts 0.2 s
    // before the block found, so sound found at 3.4 s seeks to 3.2 s.
    if (t > total - 0.2) t = 0;
    t = std::max(t - 0.2, 0.0);
    Seek(t);
}

std::vector<std::string> TOggData::Comment(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : comments_)
        if (EqualsNoCase(n, name)) out.push_back(v);
    return out;
}

TLoopSlots TOggData::LoopSlots() {
    std::lock_guard<std::mutex> l(lock_);
    return slots_;
}

TTrackShaping TOggData::Shaping() {
    std::lock_guard<std::mutex> l(lock_);
    TTrackShaping s = shaping_;
    // Bands report their current gains, which may still be moving.
    for (int b = 0; b < TEqualizer::kBands; ++b) s.bands[static_cast<size_t>(b)] = eq_.BandGain(b);
    return s;
}

void TOggData::SetShaping(const TTrackShaping& s) {
    std::lock_guard<std::mutex> l(lock_);
    // Band gains apply at once (0 seconds).
    for (int b = 0; b < TEqualizer::kBands; ++b) eq_.SetBandGain(b, s.bands[static_cast<size_t>(b)], 0);
    // The gain control is reconfigured only when a setting differs, so an identical shaping leaves
    // agc_ as it is.
    if (s.agcTarget != shaping_.agcTarget || s.agcThreshold != shaping_.agcThreshold || s.agcRate != shaping_.agcRate ||
        s.agcGain != shaping_.agcGain)
        agc_.Configure(s.agcTarget, s.agcThreshold, s.agcRate, s.agcGain);
    shaping_ = s;
}

void TOggData::SetGainControl(int32_t target, int32_t threshold, float rate, float gain) {
    std::lock_guard<std::mutex> l(lock_);
    shaping_.agcTarget = target, shaping_.agcThreshold = threshold, shaping_.agcRate = rate, shaping_.agcGain = gain;
    agc_.Configure(target, threshold, rate, gain);
}

void TOggData::SetEqualizerCurve(const std::vector<float>& points, double seconds) {
    std::lock_guard<std::mutex> l(lock_);
    // Taken under lock_ because DecodeChunk runs the equalizer under the same lock.
    eq_.SetCurve(points, seconds);
}

}  // namespace zel
