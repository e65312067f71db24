// A video file being decoded, as the engine's player sees it: pictures by
// time, sound as a source of the mixer, and the clock of the sound taken.
//
// The decoder itself (FFmpeg, media/VideoStream.h) lives in a module of its
// own that OpenVideoStream loads on the first video a game plays, so a game
// that plays none never maps FFmpeg and the hundred libraries behind it.
// Programs that link the decoder in (the tools, the tests) use it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/Mixer.h"

namespace zel {

struct TVideoPicture {
    int64_t startMs = 0, endMs = 0;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

struct TVideoInfo {
    int32_t width = 0, height = 0;
    int64_t lengthMs = 0;  // the container's duration (0 when unknown)
    bool hasAudio = false;
    double frameMs = 40;
};

class IVideoStream : public IMixerSource {
public:
    virtual const TVideoInfo& Info() const = 0;
    // Decoding starts at the first Seek (0 to begin at the start).
    // Forgets every picture and sound queued and starts decoding at ms: the
    // first picture shown covers ms, the first sound taken is the sound at ms.
    // Answers the sound frames taken so far (the clock's count goes on).
    virtual uint64_t Seek(int64_t ms) = 0;
    // The size pictures are converted to: each side within 1 ... 4096, and
    // at most 2560 x 1440 pixels in all (a larger one keeps its shape).
    virtual void SetPictureSize(int32_t width, int32_t height) = 0;
    // While not running the mixer takes no sound. Answers the sound frames taken so far.
    virtual uint64_t SetRunning(bool running) = 0;
    // Linear gain in 1/65536 steps.
    virtual void SetGain(int32_t gain) = 0;
    // The latest picture that starts at or before ms, dropping the older
    // ones; none when no such picture is queued. wait: the frame loop runs
    // on a fixed clock, so wait (at most two seconds) until the decoder has
    // caught up with ms rather than show a picture a second run would not.
    virtual std::optional<TVideoPicture> TakePicture(int64_t ms, bool wait) = 0;
    // Sound frames the mixer has taken since the stream was opened.
    virtual uint64_t SoundFramesTaken() const = 0;
    // The same, as a clock that runs on between the mixer's takes: the
    // frames before the last take, and as much of that take as has had time
    // to play since.
    virtual double SoundFramesPlayed() const = 0;
    // The sound has run out for good (or there is none).
    virtual bool SoundDone() const = 0;
    // Every picture has been taken and every sound frame played.
    virtual bool Done() const = 0;
};

// Opens the video file at a host path (without sound: the sound track is
// left alone); null with the reason in why, also when the decoder module
// cannot be loaded.
std::unique_ptr<IVideoStream> OpenVideoStream(const std::string& hostPath, bool withSound, std::string* why);

}  // namespace zel

// The decoder's entry point, in the module and in programs that link the
// decoder in: a new stream (the caller owns it) or null with the reason.
extern "C" zel::IVideoStream* zel_open_video_stream(const char* hostPath, int withSound, std::string* why);
