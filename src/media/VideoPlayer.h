// The engine's video player: video files from "GameData/movie/" played over
// the game screen.
//
// TDirectShowPlayer is the platform player, one per open file: a
// video stream (FFmpeg on one decode thread, media/VideoSource.h), whose sound is a source of the
// engine's mixer and whose pictures are drawn by the display as an overlay
// in the video window's rectangle (game pixels, so it is scaled and
// letterboxed with the game and is in headless screenshots). Its clock is the
// sound the mixer has taken; a video without sound (or once its sound has
// run out) goes by the engine's clock. The end of the video is the end of its
// streams: the last picture shown for its whole duration and the last sound
// played.
//
// TZelDirectShowPlayer is the player the engine owns and the "show" words
// drive: the video window's place and size, the volume, the file name, and
// the saved state record of 156 bytes (little-endian):
//     0 x   4 y   8 width (200 until a file is open, then the source width)
//    12 height   16 file name: a length byte and room for 127 bytes
//   144 state when saved (0 stopped, 1 paused, 2 running)
//   148 volume 0..255   152 position when saved, ms
// While the MovieDecoder setting is 0 it does nothing and its queries give 0.
// A name (from a script or a save) that would leave "movie/" never opens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/VideoSource.h"

namespace zel {

class IClock;
class IDisplayDevice;
class TMemoryStream;
class TSoundMixer;

// What the player plays on. Every member may be absent: no display shows no
// picture, no mixer plays no sound (and the clock is the engine's).
struct TVideoPlayerHost {
    IDisplayDevice* display = nullptr;
    TSoundMixer* mixer = nullptr;
    IClock* clock = nullptr;
    // The game root; the videos are in GameData/movie/ under it.
    std::string gameRoot = ".";
    // The MovieDecoder setting is not 0 (absent: always on).
    std::function<bool()> enabled;
    // The frame loop runs on a fixed clock (headless runs, tests): wait for
    // the decoder rather than show what a second run would not.
    bool synchronous = false;
};

// Attenuation in hundredths of a decibel for a volume 0..255: -10000 below
// 1/10000 of full, else 1000 x log10(v / 255) rounded, within -10000..0.
int32_t VideoVolumeMillibels(int32_t volume);

class TDirectShowPlayer {
public:
    TDirectShowPlayer(const TVideoPlayerHost& host, std::unique_ptr<IVideoStream> stream);
    ~TDirectShowPlayer();
    TDirectShowPlayer(const TDirectShowPlayer&) = delete;
    TDirectShowPlayer& operator=(const TDirectShowPlayer&) = delete;

    int32_t SourceWidth() const { return stream_->Info().width; }
    int32_t SourceHeight() const { return stream_->Info().height; }
    int64_t LengthMs() const { return stream_->Info().lengthMs; }

    // The graph: 0 stopped, 1 paused, 2 running.
    void Run();
    void Pause();
    void Stop();
    int32_t GraphState() const { return state_; }
    // The streams have ended (the graph may still say running).
    bool AtEnd() const { return ended_; }
    void SetPositionMs(int64_t ms);
    int64_t PositionMs() const;
    void SetVolume(int32_t millibels);

    // The video window, in game pixels.
    void SetWindow(int32_t x, int32_t y, int32_t width, int32_t height);
    void ShowWindow(bool on);
    bool WindowShown() const { return shown_; }

    // Once a frame: the clock, the picture due and the end.
    void Update();

private:
    uint64_t Now() const;
    void Anchor(uint64_t soundTaken);
    void ShowPicture();

    TVideoPlayerHost host_;
    std::unique_ptr<IVideoStream> stream_;
    int32_t state_ = 0;
    bool ended_ = false, shown_ = false;
    int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    // The clock: the position at the anchor, and the sound frames taken or
    // the engine's time at it.
    int64_t basePos_ = 0;
    uint64_t anchorSound_ = 0, anchorWall_ = 0;
    mutable int64_t lastSoundPos_ = 0;  // the live clock never goes back
    bool soundClock_ = false;
    bool wantPicture_ = true;  // a picture for the position is yet to be taken
    std::optional<TVideoPicture> picture_;
};

class TZelDirectShowPlayer {
public:
    static constexpr size_t kRecordSize = 156;
    static constexpr size_t kNameRoom = 127;

    explicit TZelDirectShowPlayer(TVideoPlayerHost host);
    ~TZelDirectShowPlayer();

    // Opens "movie/" + name under the game data folder (the window keeps
    // its place; its size becomes the video's, the volume 255); false when
    // the setting is off, the file is missing or refused, or it cannot be
    // played.
    bool Open(const std::string& name);
    void Play();
    void Pause();
    void Stop();
    // Forgets the file: position 0, 0, size 200 x 200, volume 255.
    void Close();
    void SetPosition(int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    void SetVolume(int32_t volume);
    void Seek(int32_t ms);
    int32_t State() const;
    int32_t Position() const;
    int32_t Length() const;
    // Writes the 156-byte record.
    void SaveState(TMemoryStream& s);
    // Reads a record (EStreamError when it is short) and restores it.
    void LoadState(TMemoryStream& s);
    // Once a frame.
    void Update();

    int32_t X() const { return Enabled() ? x_ : 0; }
    int32_t Y() const { return Enabled() ? y_ : 0; }
    int32_t Width() const { return Enabled() ? width_ : 0; }
    int32_t Height() const { return Enabled() ? height_ : 0; }
    int32_t Volume() const { return Enabled() ? volume_ : 0; }
    std::string FileName() const { return Enabled() ? name_ : std::string(); }
    // Why the last Open failed (for the error messages).
    const std::string& LastError() const { return lastError_; }
    bool Enabled() const { return !host_.enabled || host_.enabled(); }

private:
    void Reset();
    // The disk path of a video name, or nullopt when it is missing or refused.
    std::optional<std::string> FindVideo(const std::string& name) const;

    TVideoPlayerHost host_;
    std::unique_ptr<TDirectShowPlayer> player_;
    int32_t x_ = 0, y_ = 0, width_ = 200, height_ = 200;
    int32_t volume_ = 255;
    int32_t savedState_ = 0, savedPosition_ = 0;
    std::string name_;
    std::string lastError_;
};

}  // namespace zel
