/*
 * Writes a video file through FFmpeg in one pass. WriteVideoFile validates the plan and builds a
 * TWriter that owns every FFmpeg object, so each early failure return releases them through its
 * destructor. It then sets up a video encoder stream and, if the plan has sound, a PCM stream,
 * opens the file and writes the header. For each frame it first encodes the sound due up to that
 * frame's time, then the painted picture converted from BGRA to the encoder's YUV format. Drain
 * carries every frame, and the final flushes, into packets in the container, before the trailer
 * closes the file.
 */
#include "media/VideoWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media/VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace zel {

uint32_t FrameColour(int32_t frame) {
    // Red counts the units, green the tens: 40 frames tell apart, each
    // channel a step of 24 or 48 from the next, far above encoding noise.
    const uint32_t units = static_cast<uint32_t>(frame % 10), tens = static_cast<uint32_t>(frame / 10 % 4);
    // Example: frame 23 has units 3 and tens 2, so r = 88, g = 128 and blue = 255 - 88 = 167.
    // Frame 40 wraps back to the colour of frame 0.
    const uint32_t r = 16 + units * 24, g = 32 + tens * 48;
    return 0xFF000000u | r << 16 | g << 8 | (255 - r);
}

// Rounds each channel to its nearest step, undoing FrameColour: r 88 and g 128 give 3 + 10 * 2 =
// 23. Small encoding drift in a channel still rounds to the same step.
int32_t FrameOfColour(uint32_t argb) {
    const int32_t r = static_cast<int32_t>((argb >> 16) & 0xFF), g = static_cast<int32_t>((argb >> 8) & 0xFF);
    return static_cast<int32_t>(std::lround((r - 16) / 24.0) + 10 * std::lround((g - 32) / 48.0));
}

namespace {

struct TWriter {
    AVFormatContext* oc = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    bool opened = false;

    // The output file is closed only when avio_open succeeded, because pb stays unset before that.
    ~TWriter() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (oc && opened) avio_closep(&oc->pb);
        avformat_free_context(oc);
    }

    // A null frame puts the encoder into draining. The loop then collects packets until the
    // encoder wants more input (EAGAIN) or has nothing left (EOF); both count as success.
    bool Drain(AVCodecContext* c, AVStream* s, AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0) return false;
        for (;;) {
            const int rc = avcodec_receive_packet(c, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // The muxer may pick its own stream time base when the header is written, so packet
            // times are converted from the encoder's base to the stream's.
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            if (av_interleaved_write_frame(oc, packet) < 0) return false;
        }
    }
};

}  // namespace

bool WriteVideoFile(const std::string& path, const TVideoPlan& plan, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    // A bad size is rejected before anything is allocated; each later failure is cleaned up by
    // TWriter.
    if (plan.width <= 0 || plan.height <= 0 || plan.fps <= 0 || plan.frames <= 0) return fail("bad video size");
    QuietFFmpeg();
    TWriter w;
    if (avformat_alloc_output_context2(&w.oc, nullptr, plan.container.c_str(), path.c_str()) < 0 || !w.oc)
        return fail("no such container");
    const AVCodec* vc = avcodec_find_encoder_by_name(plan.codec.c_str());
    if (!vc) return fail("no such video encoder");
    w.vs = avformat_new_stream(w.oc, nullptr);
    w.video = avcodec_alloc_context3(vc);
    if (!w.vs || !w.video) return fail("out of memory");
    const bool mjpeg = plan.codec == "mjpeg";
    w.video->width = plan.width;
    w.video->height = plan.height;
    w.video->time_base = AVRational{1, plan.fps};
    w.video->framerate = AVRational{plan.fps, 1};
    w.video->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    w.video->gop_size = 5;
    w.video->bit_rate = static_cast<int64_t>(plan.width) * plan.height * plan.fps / 2;
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 3;
    // Containers that keep codec setup in their header need the encoder to put it there rather
    // than in the first packets.
    if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, vc, nullptr) < 0) return fail("cannot open the video encoder");
    w.vs->time_base = w.video->time_base;
    avcodec_parameters_from_context(w.vs->codecpar, w.video);
    if (plan.sound) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        w.as = avformat_new_stream(w.oc, nullptr);
        w.audio = ac ? avcodec_alloc_context3(ac) : nullptr;
        if (!w.as || !w.audio) return fail("no PCM encoder");
        w.audio->sample_rate = plan.sampleRate;
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&w.audio->ch_layout, plan.channels);
        w.audio->time_base = AVRational{1, plan.sampleRate};
        if (avcodec_open2(w.audio, ac, nullptr) < 0) return fail("cannot open the sound encoder");
        w.as->time_base = w.audio->time_base;
        avcodec_parameters_from_context(w.as->codecpar, w.audio);
    }
    if (avio_open(&w.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot create the file");
    w.opened = true;
    if (avformat_write_header(w.oc, nullptr) < 0) return fail("cannot write the header");
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.frame || !w.packet) return fail("out of memory");
    w.sws = sws_getContext(plan.width, plan.height, AV_PIX_FMT_BGRA, plan.width, plan.height, w.video->pix_fmt,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!w.sws) return fail("no picture converter");

    std::vector<uint32_t> argb(size_t(plan.width) * size_t(plan.height));
    // Example: 10 frames at 10 fps and 44100 Hz give 44100 samples, one second of sound.
    const int64_t totalSamples = int64_t{plan.frames} * plan.sampleRate / plan.fps;
    int64_t samplesDone = 0;
    constexpr int kChunk = 1024;
    std::vector<int16_t> pcm;
    // Runs one step past the last frame, so the step with n == frames writes the remaining sound
    // and breaks before painting a picture.
    for (int32_t n = 0; n <= plan.frames; ++n) {
        // Sound up to the time of this frame, then the frame.
        const int64_t soundDue = std::min<int64_t>(totalSamples, int64_t{n} * plan.sampleRate / plan.fps);
        while (w.audio && samplesDone < soundDue) {
            // Sound is sent in chunks of at most 1024 samples; a chunk may be shorter when it
            // reaches the sound due for this frame.
            const int count = static_cast<int>(std::min<int64_t>(kChunk, soundDue - samplesDone));
            AVFrame* f = w.frame;
            av_frame_unref(f);
            f->nb_samples = count;
            f->format = AV_SAMPLE_FMT_S16;
            f->sample_rate = plan.sampleRate;
            av_channel_layout_copy(&f->ch_layout, &w.audio->ch_layout);
            if (av_frame_get_buffer(f, 0) < 0) return fail("out of memory");
            auto* out = reinterpret_cast<int16_t*>(f->data[0]);
            for (int i = 0; i < count; ++i) {
                const double t = static_cast<double>(samplesDone + i) / plan.sampleRate;
                const double wave = plan.tone ? plan.tone(t) : std::sin(2 * M_PI * plan.toneHz * t);
                const auto v = static_cast<int16_t>(std::lround(plan.amplitude * std::clamp(wave, -1.0, 1.0)));
                // S16 is interleaved, so every channel of a sample gets the same value side by
                // side.
                for (int c = 0; c < plan.channels; ++c) out[i * plan.channels + c] = v;
            }
            // The sound time base is 1/sampleRate, so the stamp is simply the count of samples
            // written before this chunk.
            f->pts = samplesDone;
            samplesDone += count;
            if (!w.Drain(w.audio, w.as, f)) return fail("cannot encode the sound");
        }
        if (n == plan.frames) break;
        // The pixel buffer is reused, so a painter sees the previous frame's pixels and must
        // overwrite whatever it wants changed.
        if (plan.paint) plan.paint(n, argb.data());
        else std::fill(argb.begin(), argb.end(), FrameColour(n));
        AVFrame* f = w.frame;
        av_frame_unref(f);
        f->format = w.video->pix_fmt;
        f->width = plan.width;
        f->height = plan.height;
        if (av_frame_get_buffer(f, 0) < 0) return fail("out of memory");
        const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(argb.data()), nullptr, nullptr, nullptr};
        const int srcStride[4] = {plan.width * 4, 0, 0, 0};
        sws_scale(w.sws, src, srcStride, 0, plan.height, f->data, f->linesize);
        // The time base is 1/fps, so a stamp counts frame times. A stamp function can leave gaps,
        // which only a container that keeps stamps preserves.
        f->pts = plan.stamp ? plan.stamp(n) : n;
        if (!w.Drain(w.video, w.vs, f)) return fail("cannot encode a picture");
    }
    av_frame_unref(w.frame);
    // Flushing each encoder with a null frame writes the packets it still holds before the trailer
    // is written.
    if (!w.Drain(w.video, w.vs, nullptr)) return fail("cannot finish the pictures");
    if (w.audio && !w.Drain(w.audio, w.as, nullptr)) return fail("cannot finish the sound");
    if (av_write_trailer(w.oc) < 0) return fail("cannot finish the file");
    return true;
}

}  // namespace zel
