#include "media/VideoStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zel {

namespace {

constexpr size_t kMaxPictures = 6;
constexpr size_t kMaxPackets = 4096;
constexpr size_t kSoundAhead = 44100 * 2;  // samples: a second of stereo sound decoded ahead
constexpr int32_t kMaxPictureSide = 4096;
constexpr int64_t kMaxPicturePixels = 2560 * 1440;
constexpr int64_t kMaxSourcePixels = 4096 * 2304;
constexpr int64_t kMaxPadMs = 5000;
// Sample rates a sound track may have: telephone sound is 8000, studio
// masters go up to 384000.
constexpr int kMinSoundRate = 4000, kMaxSoundRate = 384000;
constexpr int64_t kMaxGapMs = 10000;
// The demuxers a video file may be read with.
constexpr const char* kContainers = "avi,matroska,webm,mov,mp4,mpeg,mpegts,mpegvideo,m4v,asf,flv,ogg,mjpeg,h264,hevc";

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

// Everything of FFmpeg that the decode thread owns.
struct TVideoStream::TFFmpeg {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1, audioIndex = -1;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::deque<AVPacket*> packets;  // compressed video, guarded by the stream's mutex
    int64_t zeroMs = 0;             // the container's start time
    double frameMs = 40;
    // After a seek: pictures ending before this are dropped, and the sound
    // is made to begin exactly here.
    int64_t targetMs = 0;
    bool soundBegun = false;
    int64_t lastPictureMs = -1;

    ~TFFmpeg() {
        for (AVPacket* p : packets) av_packet_free(&p);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(sws);
        swr_free(&swr);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }

    int64_t Ms(int64_t ts, int index) const {
        return av_rescale_q(ts, format->streams[index]->time_base, AVRational{1, 1000}) - zeroMs;
    }

    void Reposition(int64_t ms) {
        const int64_t ts = av_rescale_q(ms + zeroMs, AVRational{1, 1000}, AVRational{1, AV_TIME_BASE});
        if (av_seek_frame(format, -1, ts, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
        if (video) avcodec_flush_buffers(video);
        if (audio) avcodec_flush_buffers(audio);
        if (swr) {
            swr_free(&swr);
            swr = nullptr;
        }
        targetMs = ms;
        soundBegun = false;
        lastPictureMs = -1;
    }

    // Sends a packet (null: the end) to the video decoder and converts what
    // comes out to width x height pictures.
    void DecodeVideo(AVPacket* p, int32_t width, int32_t height, std::vector<TVideoPicture>& out) {
        if (avcodec_send_packet(video, p) < 0 && p) return;
        while (avcodec_receive_frame(video, frame) == 0) {
            int64_t start = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                ? Ms(frame->best_effort_timestamp, videoIndex)
                                : lastPictureMs + static_cast<int64_t>(frameMs);
            if (lastPictureMs >= 0 && start <= lastPictureMs) start = lastPictureMs + 1;
            // A picture stamped far beyond the one before (a damaged or hostile
            // file) would keep the video running for that long: it follows on.
            const int64_t before = lastPictureMs >= 0 ? lastPictureMs : targetMs;
            if (start > before + kMaxGapMs) start = before + static_cast<int64_t>(frameMs);
            lastPictureMs = start;
            const int64_t end = start + std::max<int64_t>(1, static_cast<int64_t>(frameMs + 0.5));
            if (end <= targetMs) {
                av_frame_unref(frame);
                continue;
            }
            TVideoPicture pic;
            pic.startMs = start;
            pic.endMs = end;
            pic.width = width > 0 ? width : frame->width;
            pic.height = height > 0 ? height : frame->height;
            sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       pic.width, pic.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (sws) {
                pic.pixels.assign(size_t(pic.width) * size_t(pic.height), 0xFF000000u);
                uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pic.pixels.data()), nullptr, nullptr, nullptr};
                int dstStride[4] = {pic.width * 4, 0, 0, 0};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                out.push_back(std::move(pic));
            }
            av_frame_unref(frame);
        }
    }

    // Sends a packet (null: the end) to the sound decoder; appends 44.1 kHz
    // stereo samples that begin at the target position.
    void DecodeSound(AVPacket* p, std::vector<int16_t>& out) {
        if (avcodec_send_packet(audio, p) < 0 && p) return;
        while (avcodec_receive_frame(audio, frame) == 0) {
            ConvertSound(frame, out);
            av_frame_unref(frame);
        }
        if (!p && swr) {  // what the resampler still holds
            std::vector<int16_t> rest(4096 * 2);
            uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(rest.data())};
            const int n = swr_convert(swr, dst, 4096, nullptr, 0);
            if (n > 0 && soundBegun) out.insert(out.end(), rest.begin(), rest.begin() + n * 2);
        }
    }

    void ConvertSound(AVFrame* f, std::vector<int16_t>& out) {
        if (!swr) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(kMixRate), &audio->ch_layout,
                                    audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0) {
                swr_free(&swr);
                return;
            }
            // Mono sound plays at its full level on both sides, not 3 dB down.
            if (audio->ch_layout.nb_channels == 1) {
                const double both[2] = {1.0, 1.0};
                swr_set_matrix(swr, both, 1);
            }
            if (swr_init(swr) < 0) {
                swr_free(&swr);
                return;
            }
        }
        const int room = swr_get_out_samples(swr, f->nb_samples);
        if (room <= 0) return;
        std::vector<int16_t> pcm(size_t(room) * 2);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
        const int n = swr_convert(swr, dst, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n <= 0) return;
        size_t skip = 0;
        if (!soundBegun) {
            // The first sound after a seek lines up with the target: what
            // lies before it is cut, a gap before the first sound is silence.
            const int64_t startMs =
                f->best_effort_timestamp != AV_NOPTS_VALUE ? Ms(f->best_effort_timestamp, audioIndex) : targetMs;
            const int64_t offset = (startMs - targetMs) * int64_t{kMixRate} / 1000;
            if (offset + n <= 0) return;
            if (offset < 0) skip = static_cast<size_t>(-offset);
            else out.insert(out.end(), size_t(std::min<int64_t>(offset, kMaxPadMs * kMixRate / 1000)) * 2, 0);
            soundBegun = true;
        }
        out.insert(out.end(), pcm.begin() + static_cast<ptrdiff_t>(skip * 2), pcm.begin() + n * 2);
    }
};

TVideoStream::TVideoStream() : ff_(std::make_unique<TFFmpeg>()) {}

void QuietFFmpeg() {
    // The engine says what went wrong itself; FFmpeg's own notes about the
    // files it reads would only fill the terminal.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::unique_ptr<TVideoStream> TVideoStream::Open(const std::string& hostPath, bool withSound, std::string* why) {
    QuietFFmpeg();
    auto fail = [why](std::string text) -> std::unique_ptr<TVideoStream> {
        if (why) *why = std::move(text);
        return nullptr;
    };
    std::unique_ptr<TVideoStream> s(new TVideoStream());
    TFFmpeg& ff = *s->ff_;
    ff.format = avformat_alloc_context();
    if (!ff.format) return fail("out of memory");
    ff.format->probesize = kProbeBytes;
    ff.format->max_analyze_duration = kAnalyzeMs * 1000;
    // Only the file itself is read: no other protocol, and only containers
    // of video (a playlist or concatenation demuxer would open other files
    // or addresses named inside the file).
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    int rc = avformat_open_input(&ff.format, ("file:" + hostPath).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return fail("cannot open the container: " + AvError(rc));
    rc = avformat_find_stream_info(ff.format, nullptr);
    if (rc < 0) return fail("cannot read the streams: " + AvError(rc));
    const AVCodec* vcodec = nullptr;
    ff.videoIndex = av_find_best_stream(ff.format, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
    if (ff.videoIndex == AVERROR_DECODER_NOT_FOUND) return fail("no decoder for its video codec");
    if (ff.videoIndex < 0 || !vcodec) return fail("no video stream");
    AVStream* vs = ff.format->streams[ff.videoIndex];
    // Up to 4K pictures (a few more pixels); a larger claim would have the
    // decoder allocate hundreds of megabytes a picture.
    if (vs->codecpar->width <= 0 || vs->codecpar->height <= 0 || vs->codecpar->width > 8192 ||
        vs->codecpar->height > 8192 || int64_t{vs->codecpar->width} * vs->codecpar->height > kMaxSourcePixels)
        return fail("the video has no usable size");
    ff.video = avcodec_alloc_context3(vcodec);
    if (!ff.video || avcodec_parameters_to_context(ff.video, vs->codecpar) < 0)
        return fail("cannot set up the decoder");
    ff.video->thread_count = 1;  // the stream's own thread is the one decode thread
    ff.video->max_pixels = kMaxSourcePixels;
    rc = avcodec_open2(ff.video, vcodec, nullptr);
    if (rc < 0) return fail("cannot open the video decoder: " + AvError(rc));
    // Sound is optional: a track that cannot be decoded is left out, and so
    // is one slower or faster than any real recording. Resampled to the mix
    // rate, a one-hertz track made each of its frames up to a minute of
    // sound, and one at 600 MHz asked for a filter of nearly a gigabyte.
    const AVCodec* acodec = nullptr;
    const int ai = withSound ? av_find_best_stream(ff.format, AVMEDIA_TYPE_AUDIO, -1, ff.videoIndex, &acodec, 0) : -1;
    if (ai >= 0 && acodec) {
        AVCodecContext* a = avcodec_alloc_context3(acodec);
        if (a && avcodec_parameters_to_context(a, ff.format->streams[ai]->codecpar) >= 0 &&
            (a->thread_count = 1, avcodec_open2(a, acodec, nullptr) >= 0) && a->sample_rate >= kMinSoundRate &&
            a->sample_rate <= kMaxSoundRate && a->ch_layout.nb_channels > 0) {
            ff.audio = a;
            ff.audioIndex = ai;
        } else {
            avcodec_free_context(&a);
        }
    }
    ff.frame = av_frame_alloc();
    ff.packet = av_packet_alloc();
    if (!ff.frame || !ff.packet) return fail("out of memory");
    ff.zeroMs = ff.format->start_time != AV_NOPTS_VALUE ? ff.format->start_time / 1000 : 0;
    AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) ff.frameMs = std::clamp(1000.0 * rate.den / rate.num, 1.0, 1000.0);
    s->info_.width = vs->codecpar->width;
    s->info_.height = vs->codecpar->height;
    s->info_.lengthMs = ff.format->duration > 0 ? ff.format->duration / 1000 : 0;
    s->info_.hasAudio = ff.audio != nullptr;
    s->info_.frameMs = ff.frameMs;
    s->pictureWidth_ = s->info_.width;
    s->pictureHeight_ = s->info_.height;
    return s;
}

TVideoStream::~TVideoStream() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint64_t TVideoStream::Seek(int64_t ms) {
    std::lock_guard<std::mutex> l(m_);
    seekPending_ = true;
    seekMs_ = std::max<int64_t>(ms, 0);
    ++generation_;
    pictures_.clear();
    for (AVPacket* p : ff_->packets) av_packet_free(&p);
    ff_->packets.clear();
    sound_.clear();
    demuxDone_ = videoFlushed_ = audioFlushed_ = false;
    starved_ = false;
    if (!started_) {
        started_ = true;
        thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_all();
    return taken_;
}

void TVideoStream::SetPictureSize(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> l(m_);
    int64_t w = std::clamp(width, 1, kMaxPictureSide), h = std::clamp(height, 1, kMaxPictureSide);
    // A window larger than any screen (a script's or a save's) gets pictures
    // of a sane size, which the display stretches the rest of the way.
    if (w * h > kMaxPicturePixels) {
        const double shrink = std::sqrt(static_cast<double>(kMaxPicturePixels) / static_cast<double>(w * h));
        w = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(w) * shrink));
        h = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(h) * shrink));
    }
    pictureWidth_ = static_cast<int32_t>(w);
    pictureHeight_ = static_cast<int32_t>(h);
}

uint64_t TVideoStream::SetRunning(bool running) {
    std::lock_guard<std::mutex> l(m_);
    running_ = running;
    cv_.notify_all();
    return taken_;
}

uint64_t TVideoStream::SoundFramesTaken() const {
    std::lock_guard<std::mutex> l(m_);
    return taken_;
}

double TVideoStream::SoundFramesPlayed() const {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> l(m_);
    const double since = std::chrono::duration<double>(now - lastTakeAt_).count() * kMixRate;
    return static_cast<double>(taken_ - lastTake_) + std::clamp(since, 0.0, static_cast<double>(lastTake_));
}

bool TVideoStream::VideoDoneLocked() const {
    return demuxDone_ && videoFlushed_ && ff_->packets.empty() && pictures_.empty();
}

bool TVideoStream::SoundDoneLocked() const {
    return !info_.hasAudio || (demuxDone_ && audioFlushed_ && sound_.empty());
}

bool TVideoStream::SoundDone() const {
    std::lock_guard<std::mutex> l(m_);
    return started_ && !seekPending_ && SoundDoneLocked();
}

bool TVideoStream::Done() const {
    std::lock_guard<std::mutex> l(m_);
    return started_ && !seekPending_ && VideoDoneLocked() && SoundDoneLocked();
}

bool TVideoStream::HasWorkLocked() const {
    const bool room = pictures_.size() < kMaxPictures;
    if (!ff_->packets.empty() && room) return true;
    if (demuxDone_) return !videoFlushed_ && room;
    const bool needSound = info_.hasAudio && sound_.size() < kSoundAhead;
    const bool needPictures = ff_->packets.empty() && room;
    return (needSound || needPictures) && ff_->packets.size() < kMaxPackets;
}

void TVideoStream::Run() {
    TFFmpeg& ff = *ff_;
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        cv_.wait(l, [&] { return stop_ || seekPending_ || HasWorkLocked(); });
        if (stop_) return;
        if (seekPending_) {
            seekPending_ = false;
            const int64_t target = seekMs_;
            l.unlock();
            ff.Reposition(target);
            l.lock();
            continue;
        }
        const uint64_t generation = generation_;
        const bool room = pictures_.size() < kMaxPictures;
        std::vector<TVideoPicture> pictures;
        std::vector<int16_t> sound;
        if (!ff.packets.empty() && room) {
            AVPacket* p = ff.packets.front();
            ff.packets.pop_front();
            const int32_t w = pictureWidth_, h = pictureHeight_;
            l.unlock();
            ff.DecodeVideo(p, w, h, pictures);
            av_packet_free(&p);
            l.lock();
        } else if (demuxDone_) {
            const int32_t w = pictureWidth_, h = pictureHeight_;
            l.unlock();
            ff.DecodeVideo(nullptr, w, h, pictures);
            l.lock();
            if (generation == generation_) videoFlushed_ = true;
        } else {
            l.unlock();
            AVPacket* p = ff.packet;
            const int rc = av_read_frame(ff.format, p);
            AVPacket* keep = nullptr;
            bool end = false;
            if (rc < 0) {
                end = true;
                if (ff.audio) ff.DecodeSound(nullptr, sound);
            } else if (p->stream_index == ff.videoIndex) {
                keep = av_packet_clone(p);
            } else if (p->stream_index == ff.audioIndex) {
                ff.DecodeSound(p, sound);
            }
            av_packet_unref(p);
            l.lock();
            if (generation == generation_) {
                if (end) demuxDone_ = audioFlushed_ = true;
                if (keep) ff.packets.push_back(keep);
                keep = nullptr;
            }
            if (keep) av_packet_free(&keep);
        }
        if (generation != generation_) continue;
        for (TVideoPicture& pic : pictures) pictures_.push_back(std::move(pic));
        if (!sound.empty()) {
            sound_.insert(sound_.end(), sound.begin(), sound.end());
            starved_ = false;
        }
        cv_.notify_all();
    }
}

std::optional<TVideoPicture> TVideoStream::TakePicture(int64_t ms, bool wait) {
    std::unique_lock<std::mutex> l(m_);
    std::optional<TVideoPicture> best;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        while (!pictures_.empty() && pictures_.front().startMs <= ms) {
            best = std::move(pictures_.front());
            pictures_.pop_front();
            cv_.notify_all();
        }
        if (!wait || !started_ || !pictures_.empty() || (!seekPending_ && VideoDoneLocked())) return best;
        if (cv_.wait_until(l, deadline) == std::cv_status::timeout) return best;
    }
}

void TVideoStream::MixInto(int32_t* acc, size_t frames, bool synchronous) {
    if (!info_.hasAudio) return;
    std::unique_lock<std::mutex> l(m_);
    if (!running_ || !started_) return;
    if (synchronous && !starved_) {
        // Once the file is read to its end and the sound flushed, what is
        // left is all there will be: the last pull takes it without waiting.
        const bool ok = cv_.wait_for(l, std::chrono::milliseconds(500), [&] {
            return stop_ || !running_ || sound_.size() >= frames * 2 || (!seekPending_ && demuxDone_ && audioFlushed_);
        });
        if (!ok) starved_ = true;
        if (!running_) return;
    }
    const size_t n = std::min(frames, sound_.size() / 2);
    const int32_t g = gain_.load();
    // Walked in order: indexing the queue finds each sample's block anew.
    auto it = sound_.begin();
    for (size_t k = 0; k < 2 * n; ++k, ++it) acc[k] += (*it * g) >> 16;
    sound_.erase(sound_.begin(), it);
    taken_ += n;
    if (n > 0) {
        lastTake_ = static_cast<uint32_t>(n);
        lastTakeAt_ = std::chrono::steady_clock::now();
        cv_.notify_all();
    }
}

int64_t TVideoStream::DecodeAllForMeasurement() {
    TFFmpeg& ff = *ff_;
    int64_t count = 0;
    std::vector<TVideoPicture> pictures;
    for (;;) {
        const int rc = av_read_frame(ff.format, ff.packet);
        if (rc < 0) break;
        if (ff.packet->stream_index == ff.videoIndex) ff.DecodeVideo(ff.packet, info_.width, info_.height, pictures);
        av_packet_unref(ff.packet);
        count += static_cast<int64_t>(pictures.size());
        pictures.clear();
    }
    ff.DecodeVideo(nullptr, info_.width, info_.height, pictures);
    return count + static_cast<int64_t>(pictures.size());
}

}  // namespace zel

extern "C" __attribute__((visibility("default"))) zel::IVideoStream* zel_open_video_stream(const char* hostPath,
                                                                                           int withSound,
                                                                                           std::string* why) {
    return zel::TVideoStream::Open(hostPath, withSound != 0, why).release();
}
