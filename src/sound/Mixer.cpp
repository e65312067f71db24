/*
 * Mixes stereo 16-bit sound from channels bound to wave buffers, and from pulled sources, into
 * 32-bit accumulators that are clamped into the output. Render takes the mixer's lock for pieces
 * of at most 1024 frames. MixPiece shortens each piece so that a streaming wave's cursor lands
 * exactly on a half boundary or on the wave's end, and records that crossing as a ticket from the
 * wave's Post. A streaming wave's worker thread pops the posted offsets, runs the refill callback
 * without holding any lock, and counts each job as done. In synchronous mode Render waits on those
 * tickets after dropping the mixer's lock. Locks are taken in the order mixer lock, then a wave's
 * own mutex; the worker takes the mixer's lock only after releasing its own.
 */
#include "sound/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zel {

int32_t GainFromMillibels(int32_t mB) {
    if (mB <= -10000) return 0;
    if (mB >= 0) return 65536;
    // An attenuation in hundredths of a decibel is the amplitude factor 10^(mB/2000). For example,
    // −600 gives 65536 · 10^−0.3 ≈ 32846, about half.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, mB / 2000.0)));
}

// ---- wave buffers ----------------------------------------------------------

TDDSDWaveData::TDDSDWaveData(TSoundMixer& mixer, size_t bytes, bool streaming, RefillFn refill)
    : mixer_(mixer), samples_(bytes / kFrameBytes * 2, 0), streaming_(streaming), refill_(std::move(refill)) {
    // samples_ holds whole frames of two int16 each, so 10002 bytes give 2500 frames. Only
    // streaming waves get a worker thread.
    if (streaming_) worker_ = std::thread([this] { Work(); });
}

TDDSDWaveData::~TDDSDWaveData() { StopWorker(); }

void TDDSDWaveData::StopWorker() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
        // Setting done_ to posted_ releases every ticket already issued, so any WaitDone caller
        // returns at once.
        done_ = posted_;
    }
    wake_.notify_all();
    doneCv_.notify_all();
    // The thread is not joined when StopWorker runs on the worker itself, for instance when a
    // refill callback drops the last reference to the wave, because a thread cannot join itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

uint64_t TDDSDWaveData::Post(size_t offset) {
    std::lock_guard<std::mutex> l(m_);
    // After StopWorker a post queues nothing and returns done_, a ticket that the wait predicate
    // already meets.
    if (stop_) return done_;
    pending_.push_back(offset);
    ++posted_;
    wake_.notify_one();
    // Tickets count posts, and the worker finishes jobs in queue order, so done_ reaching a ticket
    // means that job and every earlier one are done.
    return posted_;
}

void TDDSDWaveData::WaitDone(uint64_t ticket) {
    std::unique_lock<std::mutex> l(m_);
    // A refill that never comes (a callback stuck on a broken file) must not
    // hang the frame loop: two seconds are far beyond any half's decoding.
    doneCv_.wait_for(l, std::chrono::seconds(2), [&] { return done_ >= ticket || stop_; });
}

void TDDSDWaveData::Work() {
    std::unique_lock<std::mutex> l(m_);
    while (!stop_) {
        if (pending_.empty()) {
            // Post and StopWorker change what is waited for under the lock and
            // then notify, so the worker sleeps until there is work.
            wake_.wait(l, [this] { return stop_ || !pending_.empty(); });
            continue;
        }
        const size_t offset = pending_.front();
        pending_.pop_front();
        l.unlock();
        const int ch = bound_.load();
        // The callback is skipped when the wave has been unbound or its channel has stopped, yet
        // the job is still counted as done below so that its waiter is released. WavePlaying takes
        // the mixer's lock, which is why m_ is released first: MixPiece holds the mixer's lock
        // when it calls Post.
        if (refill_ && ch >= 0 && mixer_.WavePlaying(*this)) refill_(*this, ch, HalfSize(), offset);
        l.lock();
        ++done_;
        doneCv_.notify_all();
    }
}

// ---- mixer -----------------------------------------------------------------

namespace {
constexpr size_t kPiece = 1024;  // frames mixed under one hold of the lock
}

// There is at least one voice, even for a zero or negative count.
TSoundMixer::TSoundMixer(int channelCount) : voices_(static_cast<size_t>(std::max(channelCount, 1))) {
    acc_.resize(kPiece * 2);
    // MixPiece records at most one crossing per voice in each piece, so this reservation covers
    // every piece.
    crossed_.reserve(voices_.size());
}

TSoundMixer::~TSoundMixer() {
    std::vector<TWavePtr> waves;
    {
        std::lock_guard<std::mutex> l(lock_);
        // Waves are moved out under the lock; what remains in the voices is empty.
        for (TVoice& v : voices_) waves.push_back(std::move(v.wave));
    }
    // Waves whose last owner was the mixer end their workers here, outside the
    // lock that a refill in progress may be waiting for.
    for (TWavePtr& w : waves)
        if (w) w->StopWorker();
}

TWavePtr TSoundMixer::CreateWave(size_t bytes, bool streaming, TDDSDWaveData::RefillFn refill) {
    // Streaming sizes round down to a multiple of 8 bytes so that each half holds whole frames:
    // 10002 bytes become 10000, in halves of 5000.
    if (streaming) bytes = bytes / (2 * kFrameBytes) * (2 * kFrameBytes);  // two whole halves
    return std::make_shared<TDDSDWaveData>(*this, bytes, streaming, std::move(refill));
}

void TSoundMixer::WriteWave(TDDSDWaveData& wave, size_t offset, const void* bytes, size_t length) {
    std::lock_guard<std::mutex> l(lock_);
    const size_t size = wave.Size();
    // An empty wave is skipped, because the modulo below would divide by zero.
    if (size == 0) return;
    auto* dst = reinterpret_cast<uint8_t*>(wave.samples_.data());
    const auto* src = static_cast<const uint8_t*>(bytes);
    offset %= size;
    length = std::min(length, size);
    // The copy wraps at the end of the wave. With size 16, offset 12 and length 8, 4 bytes go to
    // 12..15 and the other 4 to 0..3; a length above size is cut to one full turn.
    const size_t first = std::min(length, size - offset);
    std::memcpy(dst + offset, src, first);
    std::memcpy(dst, src + first, length - first);
}

void TSoundMixer::SetWave(int ch, TWavePtr wave) {
    if (!ValidChannel(ch)) return;
    TWavePtr old;
    {
        std::lock_guard<std::mutex> l(lock_);
        TVoice& v = voices_[static_cast<size_t>(ch)];
        // Binding the wave that is already bound returns before the channel's playing state or
        // cursor changes.
        if (v.wave == wave) return;
        v.playing = false;
        v.cursor = 0;
        // Setting bound_ to −1 makes the old stream's worker skip its refills from now on.
        if (v.wave && v.wave->streaming_) v.wave->bound_.store(-1);
        old = std::move(v.wave);
        v.wave = std::move(wave);
        if (v.wave && v.wave->streaming_) v.wave->bound_.store(ch);
    }
    // Dropped outside the lock: a streaming wave's worker may be refilling.
    if (old && old.use_count() == 1) old->StopWorker();
}

void TSoundMixer::AddSource(IMixerSource* source) {
    if (!source) return;
    {
        std::lock_guard<std::mutex> l(lock_);
        // A source that is added twice keeps a single entry, so it is not mixed twice in each
        // piece.
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
    }
    Wake();
}

void TSoundMixer::RemoveSource(IMixerSource* source) {
    std::lock_guard<std::mutex> l(lock_);
    // MixPiece calls sources under this same lock, so once this returns no call to the source is
    // running or still to come.
    std::erase(sources_, source);
}

void TSoundMixer::Stop(int ch) {
    if (!ValidChannel(ch)) return;
    std::lock_guard<std::mutex> l(lock_);
    voices_[static_cast<size_t>(ch)].playing = false;
}

void TSoundMixer::Start(int ch, size_t byteOffset, bool loop) {
    if (!ValidChannel(ch)) return;
    {
        std::lock_guard<std::mutex> l(lock_);
        TVoice& v = voices_[static_cast<size_t>(ch)];
        if (!v.wave) return;
        const size_t frames = v.wave->samples_.size() / 2;
        // Offsets past the end clamp to the end. A looping start there wraps to 0, while a
        // one-shot stops in the next piece.
        v.cursor = std::min(byteOffset / kFrameBytes, frames);
        if (loop && v.cursor >= frames) v.cursor = 0;
        v.loop = loop || v.wave->streaming_;  // a ring always plays round
        // An empty wave never plays, and no Wake is sent for it.
        v.playing = frames > 0;
        if (!v.playing) return;
    }
    Wake();
}

void TSoundMixer::PlayOnceAt(int ch, size_t byteOffset) { Start(ch, byteOffset, false); }
void TSoundMixer::PlayLoopAt(int ch, size_t byteOffset) { Start(ch, byteOffset, true); }

void TSoundMixer::UpdateGains(TVoice& v) {
    const int32_t g = GainFromMillibels(v.mB);
    // Pan attenuates only the far side: pan 600 at volume 0 leaves gainR at 65536 and sets gainL =
    // 65536 · 32846 >> 16 = 32846. The product is 64-bit because 65536² overflows 32 bits.
    v.gainL = v.pan > 0 ? static_cast<int32_t>(int64_t{g} * GainFromMillibels(-v.pan) >> 16) : g;
    v.gainR = v.pan < 0 ? static_cast<int32_t>(int64_t{g} * GainFromMillibels(v.pan) >> 16) : g;
}

void TSoundMixer::SetVolume(int ch, int32_t millibels) {
    if (!ValidChannel(ch)) return;
    std::lock_guard<std::mutex> l(lock_);
    TVoice& v = voices_[static_cast<size_t>(ch)];
    // The volume is clamped to the range that GainFromMillibels maps.
    v.mB = std::clamp(millibels, -10000, 0);
    UpdateGains(v);
}

void TSoundMixer::SetPan(int ch, int32_t pan) {
    if (!ValidChannel(ch)) return;
    std::lock_guard<std::mutex> l(lock_);
    TVoice& v = voices_[static_cast<size_t>(ch)];
    v.pan = std::clamp(pan, -10000, 10000);
    UpdateGains(v);
}

uint8_t TSoundMixer::Status(int ch) const {
    if (!ValidChannel(ch)) return 0;
    std::lock_guard<std::mutex> l(lock_);
    const TVoice& v = voices_[static_cast<size_t>(ch)];
    if (!v.playing) return 0;
    // A one-shot reports kPlaying alone (1), a loop reports kPlaying | kLooping (3), and a
    // streaming channel always counts as looping.
    return static_cast<uint8_t>(kPlaying | (v.loop ? kLooping : 0));
}

size_t TSoundMixer::PlayCursor(int ch) const {
    if (!ValidChannel(ch)) return 0;
    std::lock_guard<std::mutex> l(lock_);
    return voices_[static_cast<size_t>(ch)].cursor * kFrameBytes;
}

bool TSoundMixer::HasWave(int ch) const {
    if (!ValidChannel(ch)) return false;
    std::lock_guard<std::mutex> l(lock_);
    return voices_[static_cast<size_t>(ch)].wave != nullptr;
}

bool TSoundMixer::WavePlaying(const TDDSDWaveData& wave) const {
    std::lock_guard<std::mutex> l(lock_);
    const int ch = wave.bound_.load();
    // True only if the wave's bound channel still holds this very wave and is playing it.
    return ch >= 0 && ch < ChannelCount() && voices_[static_cast<size_t>(ch)].wave.get() == &wave &&
           voices_[static_cast<size_t>(ch)].playing;
}

// Mixes at most `frames` into acc_, stopping at the next half boundary of a
// playing ring, and hands the halves crossed to their workers. Lock held.
size_t TSoundMixer::MixPiece(size_t frames) {
    size_t n = std::min(frames, kPiece);
    for (const TVoice& v : voices_) {
        if (!v.playing || !v.wave->streaming_) continue;
        const size_t half = v.wave->samples_.size() / 4;
        // Each playing streaming wave limits the piece to the distance to its next half boundary.
        // With 4410-frame halves and a cursor at 4000, n is at most 410. This makes the cursor
        // land exactly on half or total, which the crossing check below relies on.
        if (half > 0) n = std::min(n, half - v.cursor % half);
    }
    // Only the first n frames are cleared, the part this piece uses.
    std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(n * 2), 0);
    for (TVoice& v : voices_) {
        if (!v.playing) continue;
        const int16_t* pcm = v.wave->samples_.data();
        const size_t total = v.wave->samples_.size() / 2;
        const int32_t gl = v.gainL, gr = v.gainR;
        size_t done = 0;
        while (done < n) {
            // A voice may wrap several times in one piece when its wave is shorter than n.
            if (v.cursor >= total) {
                if (!v.loop) {
                    v.playing = false;
                    v.cursor = 0;
                    break;
                }
                v.cursor = 0;
            }
            const size_t run = std::min(n - done, total - v.cursor);
            const int16_t* s = pcm + v.cursor * 2;
            int32_t* a = acc_.data() + done * 2;
            // When both gains are zero the samples are skipped, but the cursor still advances.
            if (gl | gr) {
                for (size_t k = 0; k < run; ++k) {
                    // An int16 times a gain of at most 65536 stays within int32: 32767 · 65536 =
                    // 2^31 − 65536.
                    a[2 * k] += (s[2 * k] * gl) >> 16;
                    a[2 * k + 1] += (s[2 * k + 1] * gr) >> 16;
                }
            }
            v.cursor += run;
            done += run;
        }
        if (v.playing && v.wave->streaming_) {
            const size_t half = total / 2;
            // Crossing into the second half posts a refill of the first half (offset 0). Reaching
            // the end wraps to 0 and posts the second half at byte offset half × 4. The inner loop
            // leaves the cursor at total because n ended the piece exactly there.
            if (v.cursor == half) crossed_.push_back({v.wave, v.wave->Post(0)});
            else if (v.cursor >= total) {
                v.cursor = 0;
                crossed_.push_back({v.wave, v.wave->Post(half * kFrameBytes)});
            }
        }
    }
    // Sources are added after all channels, still under the lock.
    for (IMixerSource* src : sources_) src->MixInto(acc_.data(), n, sync_.load());
    return n;
}

void TSoundMixer::Render(int16_t* out, size_t frames) {
    const uint64_t all = frames;
    while (frames > 0) {
        size_t n;
        {
            std::lock_guard<std::mutex> l(lock_);
            n = MixPiece(frames);
            // Sums are clamped to int16 only here, after every voice and source has been added.
            for (size_t k = 0; k < n * 2; ++k) out[k] = static_cast<int16_t>(std::clamp(acc_[k], -32768, 32767));
            // Silence is judged on the last piece only. It requires no sources, and every playing
            // voice must have either no wave or a quiet one.
            if (n == frames)
                silent_.store(sources_.empty() && std::none_of(voices_.begin(), voices_.end(), [](const TVoice& v) {
                                  return v.playing && !(v.wave && v.wave->Quiet());
                              }));
        }
        // The wait happens outside the lock because the worker needs that lock. It keeps the next
        // piece from mixing a half before its refill has finished.
        if (sync_.load())
            for (const TCrossing& c : crossed_) c.wave->WaitDone(c.ticket);
        crossed_.clear();
        out += n * 2;
        frames -= n;
    }
    // The clock advances once, by the whole number of frames asked for, after the call completes.
    rendered_.fetch_add(all);
}

}  // namespace zel
