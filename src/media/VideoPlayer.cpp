/*
 * Plays one video file for the engine. TZelDirectShowPlayer keeps the window, volume and name, and
 * Open creates a TDirectShowPlayer around a decoded stream. The stream's position is basePos_ plus
 * the time since an anchor, which Run and seeks set. Update, called once a frame, switches to the
 * engine's clock when the sound runs out, takes the due picture and detects the end. SaveState
 * writes this state to a record, and LoadState reopens the file and replays its settings.
 */
#include "media/VideoPlayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ByteFields.h"
#include "base/HostPath.h"
#include "base/MemStream.h"
#include "base/Sjis.h"
#include "platform/Clock.h"
#include "platform/Devices.h"
#include "sound/Mixer.h"

namespace zel {

// For example, volume 128 gives a ratio of 0.502 and -299, and volume 1 gives -2407. Only volume 0
// falls under the 0.0001 floor and gives -10000.
int32_t VideoVolumeMillibels(int32_t volume) {
    const double ratio = std::clamp(volume, 0, 255) / 255.0;
    if (ratio < 0.0001) return -10000;
    return std::clamp(static_cast<int32_t>(std::lround(1000.0 * std::log10(ratio))), -10000, 0);
}

// ---- the platform player ----------------------------------------------------

TDirectShowPlayer::TDirectShowPlayer(const TVideoPlayerHost& host, std::unique_ptr<IVideoStream> stream)
    : host_(host), stream_(std::move(stream)) {
    width_ = stream_->Info().width;
    height_ = stream_->Info().height;
    stream_->SetPictureSize(width_, height_);
    // Decoding starts at this first Seek, and its answer is the first clock anchor. The stream
    // joins the mixer only after that.
    anchorSound_ = stream_->Seek(0);
    if (host_.mixer) host_.mixer->AddSource(stream_.get());
}

TDirectShowPlayer::~TDirectShowPlayer() {
    // The render thread never reaches the stream once RemoveSource returns.
    if (host_.mixer) host_.mixer->RemoveSource(stream_.get());
    if (shown_ && host_.display) host_.display->ClearOverlay();
}

uint64_t TDirectShowPlayer::Now() const { return host_.clock ? host_.clock->NowMs() : 0; }

// lastSoundPos_ restarts at basePos_, so the never-backwards rule does not hold a position from
// before a seek. The sound clock is used only while a mixer exists and the stream still has sound
// to give.
void TDirectShowPlayer::Anchor(uint64_t soundTaken) {
    anchorSound_ = soundTaken;
    lastSoundPos_ = basePos_;
    anchorWall_ = Now();
    // The mixer's count of the sound taken is the clock while there is sound to take.
    soundClock_ = host_.mixer && stream_->Info().hasAudio && !stream_->SoundDone();
}

// The checks run in order: ended, not running (the position stays frozen at basePos_), sound
// counted exactly, sound played, and engine time. For example, with basePos_ 1000, anchor 5000 and
// Now 5250, the position is 1250. With no clock, Now stays 0.
int64_t TDirectShowPlayer::PositionMs() const {
    if (ended_) return std::max(basePos_, LengthMs());
    if (state_ != 2) return basePos_;
    if (soundClock_ && host_.synchronous)
        return basePos_ + static_cast<int64_t>((stream_->SoundFramesTaken() - anchorSound_) * 1000 / kMixRate);
    if (soundClock_) {
        // A sound card takes its sound in periods: between them the clock
        // runs on by the time that has passed, never backwards.
        const double played = stream_->SoundFramesPlayed() - static_cast<double>(anchorSound_);
        const int64_t pos = basePos_ + static_cast<int64_t>(std::max(0.0, played) * 1000 / kMixRate);
        lastSoundPos_ = std::max(lastSoundPos_, pos);
        return lastSoundPos_;
    }
    return basePos_ + static_cast<int64_t>(Now() - anchorWall_);
}

void TDirectShowPlayer::Run() {
    // Re-anchoring while already running would drop the time played since basePos_ was set.
    if (state_ == 2) return;
    state_ = 2;
    Anchor(stream_->SetRunning(true));
}

void TDirectShowPlayer::Pause() {
    // This must run before state_ changes, because PositionMs gives the live clock only while
    // state_ is 2.
    basePos_ = PositionMs();
    state_ = 1;
    stream_->SetRunning(false);
}

void TDirectShowPlayer::Stop() {
    basePos_ = PositionMs();
    state_ = 0;
    stream_->SetRunning(false);
}

void TDirectShowPlayer::SetPositionMs(int64_t ms) {
    const int64_t length = LengthMs();
    ms = std::max<int64_t>(ms, 0);
    // A length of 0 means the length is unknown, and then only the lower bound applies.
    // wantPicture_ lets a paused player take the picture at the new position.
    if (length > 0) ms = std::min(ms, length);
    basePos_ = ms;
    ended_ = false;
    wantPicture_ = true;
    Anchor(stream_->Seek(ms));
}

void TDirectShowPlayer::SetVolume(int32_t millibels) { stream_->SetGain(GainFromMillibels(millibels)); }

void TDirectShowPlayer::SetWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    // Pictures come at the window's size; the one shown now is stretched until then.
    if (width > 0 && height > 0) stream_->SetPictureSize(width, height);
    ShowPicture();
}

void TDirectShowPlayer::ShowWindow(bool on) {
    shown_ = on;
    if (!on && host_.display) host_.display->ClearOverlay();
    else ShowPicture();
}

void TDirectShowPlayer::ShowPicture() {
    if (!shown_ || !host_.display) return;
    if (!picture_ || width_ <= 0 || height_ <= 0) {
        host_.display->ClearOverlay();
        return;
    }
    host_.display->SetOverlay(picture_->pixels.data(), picture_->width, picture_->height, x_, y_, width_, height_);
}

void TDirectShowPlayer::Update() {
    if (ended_ || state_ == 0) return;
    // Once the sound has run out, the engine's clock goes on from where it ended.
    if (state_ == 2 && soundClock_ && stream_->SoundDone()) {
        basePos_ = PositionMs();
        Anchor(stream_->SoundFramesTaken());
        soundClock_ = false;
    }
    // A paused player takes a picture only after a seek has asked for one.
    if (state_ == 1 && !wantPicture_) return;
    const int64_t pos = PositionMs();
    if (auto pic = stream_->TakePicture(pos, host_.synchronous)) {
        picture_ = std::move(pic);
        wantPicture_ = false;
        ShowPicture();
    }
    // The end waits until the last picture's endMs has passed, so that picture stays for its whole
    // duration. The end position is then frozen in basePos_.
    if (state_ == 2 && stream_->Done() && (!picture_ || pos >= picture_->endMs)) {
        basePos_ = pos;
        ended_ = true;
        stream_->SetRunning(false);
    }
}

// ---- the engine's player ----------------------------------------------------

TZelDirectShowPlayer::TZelDirectShowPlayer(TVideoPlayerHost host) : host_(std::move(host)) {}

TZelDirectShowPlayer::~TZelDirectShowPlayer() = default;

void TZelDirectShowPlayer::Reset() {
    player_.reset();
    x_ = y_ = 0;
    width_ = height_ = 200;
    volume_ = 255;
    name_.clear();
}

std::optional<std::string> TZelDirectShowPlayer::FindVideo(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    // Components refuses absolute names and "..": the name stays inside movie/.
    const auto parts = THostPaths::Components(name);
    // A null or empty component list rejects the name before any path is searched.
    if (!parts || parts->empty()) return std::nullopt;
    const auto path = THostPaths(host_.gameRoot).Find("GameData\\movie\\" + name);
    if (!path) return std::nullopt;
    struct stat st {};
    // Directories and missing files are refused here.
    if (::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return path;
}

bool TZelDirectShowPlayer::Open(const std::string& name) {
    // The window keeps its place; size, volume and file start afresh.
    player_.reset();
    // x_ and y_ are kept on purpose, so a reopened video appears in the same place.
    width_ = height_ = 200;
    volume_ = 255;
    name_.clear();
    lastError_.clear();
    if (!Enabled()) {
        lastError_ = "video playback is switched off (MovieDecoder 0)";
        return false;
    }
    const auto path = FindVideo(name);
    if (!path) {
        lastError_ = "no such video in movie/";
        return false;
    }
    std::string why;
    // The stream is opened without sound when there is no mixer to take it.
    auto stream = OpenVideoStream(*path, host_.mixer != nullptr, &why);
    if (!stream) {
        lastError_ = why;
        // The script's message names the file; the reason is for the author.
        std::fprintf(stderr, "zel: movie/%s: %s\n", SjisToUtf8(name).c_str(), why.c_str());
        return false;
    }
    player_ = std::make_unique<TDirectShowPlayer>(host_, std::move(stream));
    // The name makes a round trip through the record's length-prefixed field, so name_ holds
    // exactly what SaveState will write.
    uint8_t field[kNameRoom + 1];
    PutShortText(field, kNameRoom, name);
    name_ = GetShortText(field, kNameRoom);
    width_ = player_->SourceWidth();
    height_ = player_->SourceHeight();
    player_->SetWindow(x_, y_, width_, height_);
    player_->SetVolume(VideoVolumeMillibels(volume_));
    return true;
}

void TZelDirectShowPlayer::Play() {
    if (!Enabled() || !player_) return;
    player_->ShowWindow(true);
    player_->Run();
}

void TZelDirectShowPlayer::Pause() {
    if (!Enabled() || !player_) return;
    player_->Pause();
}

void TZelDirectShowPlayer::Stop() {
    if (!Enabled() || !player_) return;
    player_->Stop();
    player_->ShowWindow(false);
}

void TZelDirectShowPlayer::Close() {
    if (!Enabled()) return;
    Reset();
}

void TZelDirectShowPlayer::SetPosition(int32_t x, int32_t y) {
    if (!Enabled()) return;
    x_ = x;
    y_ = y;
    if (!player_) return;
    player_->SetWindow(x_, y_, width_, height_);
    // The graph is stopped and paused again so that the frame is drawn anew.
    player_->Stop();
    player_->Pause();
}

void TZelDirectShowPlayer::SetSize(int32_t width, int32_t height) {
    if (!Enabled()) return;
    width_ = width;
    height_ = height;
    if (!player_) return;
    player_->SetWindow(x_, y_, width_, height_);
    // As in SetPosition, the video ends up paused at its current position.
    player_->Stop();
    player_->Pause();
}

void TZelDirectShowPlayer::SetVolume(int32_t volume) {
    if (!Enabled()) return;
    volume_ = std::clamp(volume, 0, 255);
    if (player_) player_->SetVolume(VideoVolumeMillibels(volume_));
}

void TZelDirectShowPlayer::Seek(int32_t ms) {
    if (!Enabled() || !player_) return;
    player_->SetPositionMs(ms);
}

int32_t TZelDirectShowPlayer::State() const {
    if (!Enabled() || !player_ || player_->AtEnd()) return 0;
    // At the end by position too: a seek to the end answers stopped at once,
    // before the next frame notices the streams have ended.
    const int64_t length = player_->LengthMs();
    // For example, with length 10000 and position 10000, State answers 0 even while the graph
    // still says 2.
    if (length > 0 && player_->PositionMs() >= length) return 0;
    return player_->GraphState();
}

int32_t TZelDirectShowPlayer::Position() const {
    if (!Enabled() || !player_) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(player_->PositionMs(), 0, INT32_MAX));
}

int32_t TZelDirectShowPlayer::Length() const {
    if (!Enabled() || !player_) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(player_->LengthMs(), 0, INT32_MAX));
}

void TZelDirectShowPlayer::Update() {
    if (Enabled() && player_) player_->Update();
}

void TZelDirectShowPlayer::SaveState(TMemoryStream& s) {
    savedState_ = State();
    savedPosition_ = Position();
    // The record is zero-filled, so unused name bytes are written as 0.
    uint8_t r[kRecordSize] = {};
    PutI32(r + 0, x_);
    PutI32(r + 4, y_);
    PutI32(r + 8, width_);
    PutI32(r + 12, height_);
    PutShortText(r + 16, kNameRoom, name_);
    PutI32(r + 144, savedState_);
    PutI32(r + 148, volume_);
    PutI32(r + 152, savedPosition_);
    s.Write(r, sizeof r);
}

void TZelDirectShowPlayer::LoadState(TMemoryStream& s) {
    uint8_t r[kRecordSize];
    s.Read(r, sizeof r);  // a short record changes nothing
    const int32_t x = GetI32(r + 0), y = GetI32(r + 4), w = GetI32(r + 8), h = GetI32(r + 12);
    const std::string name = GetShortText(r + 16, kNameRoom);
    const int32_t state = GetI32(r + 144), volume = std::clamp(GetI32(r + 148), 0, 255), pos = GetI32(r + 152);
    // The fields are decoded before Reset and Open, which overwrite the members.
    Reset();
    if (!name.empty() && Open(name)) {
        SetPosition(x, y);
        // SetPosition and SetSize each leave the video paused. The seek and the final call then
        // set the saved position and state.
        SetSize(w, h);
        SetVolume(volume);
        Seek(pos);
        if (state == 2) Play();
        else if (state == 1) Pause();
        else Stop();
    }
    // The record's values are kept even when Open fails, so the queries and the next SaveState
    // still carry the window and the name.
    x_ = x;
    y_ = y;
    width_ = w;
    height_ = h;
    name_ = name;
    volume_ = volume;
    savedState_ = state;
    savedPosition_ = pos;
}

}  // namespace zel
