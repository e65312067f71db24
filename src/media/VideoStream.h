// TVideoStream: one open video file, decoded with FFmpeg on one thread of its
// own.
//
// The decode thread demuxes the file, keeps the compressed video packets in a
// queue and turns them into pictures only while the picture queue has room
// (a few frames), converted to ARGB8888 (bytes B, G, R, A) at the size the
// video window asks for. Sound is decoded as soon as it is read, converted to
// 44100 Hz 16-bit stereo and kept (about a second ahead) until the mixer
// pulls it: the stream is a source of the engine's mixer (IMixerSource), and
// the frames the mixer has taken are the clock of the video. A stream whose
// sound cannot be decoded plays without it.
//
// Times are milliseconds from the start of the container. Opening goes
// through FFmpeg's own probing, limited in the bytes it reads and the
// duration it analyses, so a hostile file cannot make the open run long; it
// reads the file alone (FFmpeg's file protocol, the demuxers of video
// containers only: no playlist or list that names other files). A
// file without a video stream, whose video codec this build cannot decode,
// or whose pictures would be larger than 4K, does not open. Pictures stamped
// more than ten seconds after the one before follow on from it instead.
//
// Every member that the decode thread, the mixer's render thread and the
// frame loop share is guarded by one mutex; FFmpeg itself is only touched by
// the decode thread once it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/VideoSource.h"

namespace zel {

// Quiets FFmpeg's own log (once for the process).
void QuietFFmpeg();

class TVideoStream final : public IVideoStream {
public:
    // Bytes and duration FFmpeg may read while probing a container.
    static constexpr int64_t kProbeBytes = 4 << 20;
    static constexpr int64_t kAnalyzeMs = 5000;

    using TInfo = TVideoInfo;

    // Opens the file at a host path; null with the reason in why. Without
    // sound the sound track is left alone (nothing would ever take it).
    static std::unique_ptr<TVideoStream> Open(const std::string& hostPath, bool withSound, std::string* why);
    ~TVideoStream() override;
    TVideoStream(const TVideoStream&) = delete;
    TVideoStream& operator=(const TVideoStream&) = delete;

    const TInfo& Info() const override { return info_; }
    uint64_t Seek(int64_t ms) override;
    void SetPictureSize(int32_t width, int32_t height) override;
    uint64_t SetRunning(bool running) override;
    void SetGain(int32_t gain) override { gain_.store(gain); }
    std::optional<TVideoPicture> TakePicture(int64_t ms, bool wait) override;
    uint64_t SoundFramesTaken() const override;
    double SoundFramesPlayed() const override;
    bool SoundDone() const override;
    bool Done() const override;
    // IMixerSource: the render thread.
    void MixInto(int32_t* acc, size_t frames, bool synchronous) override;

    // Decodes every picture of the file as fast as it goes, without a clock
    // (measurements): the number of pictures.
    int64_t DecodeAllForMeasurement();

private:
    struct TFFmpeg;
    TVideoStream();
    void Run();
    bool VideoDoneLocked() const;
    bool SoundDoneLocked() const;
    bool HasWorkLocked() const;

    std::unique_ptr<TFFmpeg> ff_;
    TInfo info_;

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
    bool stop_ = false, started_ = false;
    bool seekPending_ = false;
    int64_t seekMs_ = 0;
    uint64_t generation_ = 0;
    int32_t pictureWidth_ = 0, pictureHeight_ = 0;
    std::deque<TVideoPicture> pictures_;
    bool demuxDone_ = false, videoFlushed_ = false, audioFlushed_ = false;
    std::deque<int16_t> sound_;  // interleaved stereo
    bool running_ = false;
    bool starved_ = false;  // a synchronous wait for sound timed out
    uint64_t taken_ = 0;
    uint32_t lastTake_ = 0;
    std::chrono::steady_clock::time_point lastTakeAt_{};
    std::atomic<int32_t> gain_{65536};
};

}  // namespace zel
