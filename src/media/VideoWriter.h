// Writes small video files with FFmpeg's encoders: MPEG-4 part 2 (or MJPEG)
// pictures with optional 16-bit PCM sound in an AVI or Matroska container.
// The tests make their videos with it, the demo its opening video and the
// measurements their long ones. Every picture is painted by the caller (a
// plain colour per frame by default, so a picture tells its frame number).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zel {

struct TVideoPlan {
    int32_t width = 64, height = 48;
    int32_t fps = 10;
    int32_t frames = 10;
    std::string container = "avi";  // "avi" or "matroska"
    std::string codec = "mpeg4";    // "mpeg4" or "mjpeg"
    // Sound: a sine tone for the whole length, at the rate and channels given.
    bool sound = false;
    int32_t sampleRate = 44100, channels = 2;
    int32_t toneHz = 440, amplitude = 12000;
    // The sound at a time in seconds, -1 ... 1 (times the amplitude); none:
    // the sine tone.
    std::function<double(double seconds)> tone;
    // The time stamp of frame n in frame times (rising); none: n. Gaps need
    // a container that keeps time stamps (Matroska).
    std::function<int64_t(int32_t frame)> stamp;
    // Paints frame n into width x height ARGB8888 pixels; none: FrameColour.
    std::function<void(int32_t frame, uint32_t* pixels)> paint;
};

// The plain colour the default painter gives frame n (opaque ARGB): its
// channels count the frame (0 ... 39), far enough apart to survive encoding.
uint32_t FrameColour(int32_t frame);
// The frame number a colour read back from a decoded picture stands for.
int32_t FrameOfColour(uint32_t argb);

bool WriteVideoFile(const std::string& path, const TVideoPlan& plan, std::string* why);

}  // namespace zel
