// The player's loading, motions, clocks and key actions; the cells are made
// in AnimationBmpCells.cpp.
#include "anim/AnimationBmpLib.h"

#include <algorithm>

#include "anim/AnimationBmpReader.h"
#include "anim/uARGB8888Movie.h"
#include "base/ErrorLog.h"
#include "base/MemStream.h"
#include "base/MiscMath.h"
#include "base/Sjis.h"

namespace zel {
namespace {

// Longest time one Advance plays: a longer call (a game paused for hours)
// plays this much, so that it cannot stall the frame.
constexpr int32_t kMaxAdvanceMs = 600000;

std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return AsciiLower(std::string_view(name).substr(dot));
}

}  // namespace

// Starts with one motion so MotionCount() is 1 and motion 0 is valid for SetMotion, Step and
// Finished before anything is loaded.
TAnimationBmp::TAnimationBmp(TAnimationResources& resources, IAnimationSound* sound, bool keepRawData)
    : res_(resources), sound_(sound), keepRaw_(keepRawData) {
    data_.motions.resize(1);
    data_.motions[0].Reset();
}

TAnimationBmp::~TAnimationBmp() = default;

// Cache key of a resource of this animation, e.g. name_ "hero", node "Image", name "face" gives
// "hero_Image_face"; Adopt appends the format's extension.
std::string TAnimationBmp::FullName(const char* node, const std::string& name) const {
    return name_ + "_" + node + "_" + name;
}

// Only a successful reader or picture load replaces the animation; every failure returns before
// Adopt or AdoptSingle, so only lastError_ changes.
bool TAnimationBmp::LoadFromStream(TMemoryStream& stream, const std::string& name) {
    lastError_.clear();
    const std::string ext = Extension(name);
    // The name without its extension, e.g. "dir/Hero.B" gives ".b" and "dir/Hero"; with no
    // extension base is the whole name.
    const std::string base = name.substr(0, name.size() - ext.size());
    if (ext == ".b") {
        TABMPFile f;
        if (!ReadABMP(stream, f, &lastError_)) {
            lastError_ = name + ": " + lastError_;
            return false;
        }
        Adopt(std::move(f), base);
        return true;
    }
    if (ext == ".bmp" || ext == ".jpg" || ext == ".png" || ext == ".argb") return LoadSinglePicture(stream, base, ext);
    if (ext == ".m") return LoadSingleMovie(stream, base);
    lastError_ = name + ": not an animation or a picture";
    return false;
}

// Builds the new image and sound slots in local vectors and moves them in at the end, replacing
// every loaded resource, the version, speed, volume and clocks.
void TAnimationBmp::Adopt(TABMPFile&& file, const std::string& baseName) {
    // Must be set before the loops, since FullName and the movie names below read name_.
    name_ = baseName.empty() ? "none" : baseName;
    std::vector<TImageSlot> images(file.images.size());
    for (size_t i = 0; i < file.images.size(); ++i) {
        TABMPResource& r = file.images[i];
        images[i].name = r.name;
        images[i].format = r.format;
        // Each motion movie is decoded into a movie this slot owns; if it fails, the error is
        // reported and the slot keeps no movie, so the load as a whole still succeeds.
        if (r.format == afMotionMovie) {
            auto movie = std::make_unique<TARGB8888Movie>();
            movie->SetName(name_ + ": the motion movie \"" + r.name + "\"");
            std::string why;
            // With keepRaw_ the bytes are copied so Model() keeps them; otherwise they are moved
            // into the movie.
            if (movie->LoadFromBytes(keepRaw_ ? r.bytes : std::move(r.bytes), &why)) images[i].movie = std::move(movie);
            else ReportError(name_ + ": the motion movie \"" + r.name + "\" does not load: " + why);
        } else if (*ImageFormatExtension(r.format) && !r.bytes.empty()) {
            // Kinds with an extension and non-empty bytes go through the shared picture cache,
            // keyed e.g. "hero_Image_face" plus the extension, so equal names share one decoded
            // picture.
            const std::string key = FullName("Image", r.name) + ImageFormatExtension(r.format);
            images[i].cached = TImageHandle(&res_.images, res_.images.Acquire(r.bytes.data(), r.bytes.size(), key));
        }
        // Without keepRaw_ the model keeps no picture bytes once they are handed on.
        if (!keepRaw_) r.bytes = {};
    }
    std::vector<TSoundSlot> sounds(file.sounds.size());
    for (size_t i = 0; i < file.sounds.size(); ++i) {
        TABMPResource& r = file.sounds[i];
        sounds[i].name = r.name;
        sounds[i].format = r.format;
        if (*SoundFormatExtension(r.format) && !r.bytes.empty()) {
            const std::string key = FullName("Sound", r.name) + SoundFormatExtension(r.format);
            sounds[i].pcm = TWaveHandle(&res_.waves, res_.waves.Acquire(r.bytes.data(), r.bytes.size(), key));
        }
        if (!keepRaw_) r.bytes = {};
    }
    // The file is moved in only after both loops, which read and empty its resources.
    data_ = std::move(file);
    images_ = std::move(images);
    sounds_ = std::move(sounds);
    version_ = data_.version;
    speed_ = 1.0f;
    volume_ = 255;
    ResetClocks();
}

bool TAnimationBmp::LoadSinglePicture(TMemoryStream& stream, const std::string& base, const std::string& ext) {
    // Same key shape as Adopt's FullName("Image", "ImgDat0"), e.g. "pic_Image_ImgDat0.png".
    const std::string key = (base.empty() ? "none" : base) + "_Image_ImgDat0" + ext;
    TImageSlot slot;
    slot.cached = TImageHandle(&res_.images, res_.images.Acquire(stream, stream.Remaining(), key));
    // A picture that does not load leaves the animation untouched.
    if (!slot.cached) {
        lastError_ = base + ext + ": the picture does not load";
        return false;
    }
    // Any other extension LoadFromStream lets through here is ".argb".
    const uint8_t format = ext == ".bmp" ? afBmp : ext == ".jpg" ? afJpeg : ext == ".png" ? afPng : afArgb;
    AdoptSingle(base, format, std::move(slot), 1000);
    return true;
}

bool TAnimationBmp::LoadSingleMovie(TMemoryStream& stream, const std::string& base) {
    TImageSlot slot;
    slot.movie = std::make_unique<TARGB8888Movie>();
    slot.movie->SetName(base + ".m");
    std::string why;
    if (!slot.movie->LoadFromStream(stream, stream.Remaining(), &why)) {
        lastError_ = base + ".m: the motion movie does not load: " + why;
        return false;
    }
    if (slot.movie->Image().Empty()) {
        lastError_ = base + ".m: the movie holds no frames";
        return false;
    }
    // A movie plays over its duration; one of 50 ms or less (or none) is
    // given a second, like a still picture.
    const int32_t duration = slot.movie->Duration();
    // E.g. a 2400 ms movie gets a 2400 ms motion; a 30 ms movie gets 1000 ms.
    AdoptSingle(base, afMotionMovie, std::move(slot), duration <= 50 ? 1000 : duration);
    return true;
}

void TAnimationBmp::AdoptSingle(const std::string& base, uint8_t format, TImageSlot&& slot, int32_t length) {
    // Needs a slot whose picture exists; both callers check that before calling.
    const TARGB8888* picture = slot.Get();
    TABMPFile f;
    f.version = 0;
    f.width = picture->Width();
    f.height = picture->Height();
    f.motions.resize(1);
    f.motions[0].Reset();
    // Key 0 shows frame 0; key 1, length ms later, the frame at length ms;
    // at key 2 the layer jumps back to key 1 and so holds the last frame for
    // good (every key after key 1 keeps its 1000 ms spacing).
    auto& keys = f.motions[0].layers[0].keys;
    // Each key from key 1 on moves later by length - 1000, e.g. by 1400 ms for length 2400; length
    // 1000 leaves the times as Reset set them.
    for (int i = 1; i < TABMPLayer::kKeys; ++i) keys[i].time += length - 1000;
    keys[0].kind = keys[1].kind = akImage;
    // The frame number runs from 0 at key 0 to length at key 1, so a movie's frame follows the
    // motion's time.
    keys[1].frame = keys[2].frame = length;
    keys[2].action = 1;
    keys[2].args[0] = 1;
    TABMPResource r;
    r.name = "ImgDat0";
    r.format = format;
    f.images.push_back(std::move(r));

    name_ = base.empty() ? "none" : base;
    data_ = std::move(f);
    images_.clear();
    images_.push_back(std::move(slot));
    images_[0].name = "ImgDat0";
    images_[0].format = format;
    sounds_.clear();
    version_ = 0;
    speed_ = 1.0f;
    volume_ = 255;
    ResetClocks();
}

void TAnimationBmp::ResetClocks() {
    // Times and waits go to 0 and keys to -1; with previousMotion_ at -1 the next step treats
    // every key as newly entered.
    clocks_.fill(TLayerClock{});
    motion_ = 0;
    previousMotion_ = -1;
    hits_.clear();
}

// Out-of-range indexes are ignored. Each layer's clock starts at the time of a key with action 2,
// the last such key if several, else at 0.
void TAnimationBmp::SetMotion(int index) {
    if (index < 0 || index >= MotionCount()) return;
    motion_ = index;
    previousMotion_ = -1;
    const auto& layers = data_.motions[index].layers;
    // Clocks are a fixed array of kMaxLayers, so layers past it never run.
    for (size_t i = 0; i < layers.size() && i < kMaxLayers; ++i) {
        clocks_[i].time = 0;
        clocks_[i].wait = 0;
        for (const TABMPKey& k : layers[i].keys)
            if (k.action == 2) clocks_[i].time = k.time;
    }
}

// Case-insensitive; the first match wins, -1 when none.
int TAnimationBmp::FindMotion(const std::string& name) const {
    for (int i = 0; i < MotionCount(); ++i)
        if (EqualsNoCase(data_.motions[i].name, name)) return i;
    return -1;
}

std::string TAnimationBmp::MotionName(int index) const {
    return index >= 0 && index < MotionCount() ? data_.motions[index].name : std::string();
}

void TAnimationBmp::Advance(int32_t ms) {
    // A zero or negative ms plays nothing, but the hit areas are still rebuilt.
    ms = std::min(ms, kMaxAdvanceMs);
    while (ms > 0) {
        // E.g. 120 ms plays as steps of 50, 50 and 20, so actions are checked at least every 50
        // ms.
        const int32_t step = std::min(ms, kStepMs);
        Step(step);
        ms -= step;
    }
    hits_.clear();
    CellPass(nullptr, 0, 0, 255, 0);
}

// A pending wait is used up before the clock moves, and only the rest of the step is scaled by
// speed_: wait 30, step 50, speed 2 gives wait 0 and time + 40.
void TAnimationBmp::Step(double step) {
    if (motion_ < 0 || motion_ >= MotionCount()) return;
    const auto& layers = data_.motions[motion_].layers;
    for (size_t i = 0; i < layers.size() && i < kMaxLayers; ++i) {
        TLayerClock& c = clocks_[i];
        // The layer's end is the time of its last key; clocks never run past it.
        const double last = layers[i].keys[TABMPLayer::kKeys - 1].time;
        if (c.time >= last) {
            c.time = last;
        } else if (c.wait > step) {
            c.wait -= step;
        } else {
            c.time += (step - c.wait) * speed_;
            c.wait = 0;
            if (c.time > last) c.time = last;
        }
    }
    RunActions();
    // Set after the actions, so only the first step after SetMotion or ResetClocks treats every
    // current key as entered.
    previousMotion_ = motion_;
}

void TAnimationBmp::RunActions() {
    auto& layers = data_.motions[motion_].layers;
    const size_t count = std::min<size_t>(layers.size(), kMaxLayers);
    // Reads data_.motions[motion_] on each call, so after a motion switch it covers the new
    // motion's layers.
    auto everyLayer = [&](auto&& fn) {
        for (size_t j = 0; j < data_.motions[motion_].layers.size() && j < kMaxLayers; ++j) fn(j);
    };
    for (size_t i = 0; i < count; ++i) {
        const TABMPLayer& layer = layers[i];
        TLayerClock& c = clocks_[i];
        // Before key 0 there is no action and the layer's entered key is left as it was.
        const int k = KeyIndexAt(layer, c.time);
        if (k < 0) continue;
        const TABMPKey& key = layer.keys[k];
        // The time past the current key's start, carried into jumps: key at 1000, clock 1030, jump
        // to a key at 200 gives 230.
        const double into = c.time - key.time;
        const uint8_t a1 = key.args[0], a2 = key.args[1];
        switch (key.action) {
            case 1:
                // A jump to its own key restarts that key at its start instead of adding into, so
                // the layer stays on the key.
                if (a1 < TABMPLayer::kKeys) c.time = a1 == k ? key.time : layer.keys[a1].time + into;
                break;
            case 4:
                if (a1 < TABMPLayer::kKeys && VoiceLevel() > (a2 ? a2 : 32)) c.time = layer.keys[a1].time + into;
                break;
            case 7: everyLayer([&](size_t j) { clocks_[j].time = layers[j].keys[TABMPLayer::kKeys - 1].time; }); break;
            default: break;
        }
        // The actions below run once per key entered; the jumps above run every step.
        if (previousMotion_ == motion_ && c.key == k) continue;
        switch (key.action) {
            // a1 counts seconds, actions 9 and 10 count 10 ms units.
            case 3: c.wait = Random(a1 * 1000); break;
            case 6: c.wait = a1 * 1000; break;
            case 9: c.wait = Random(a1 * 10); break;
            case 10: c.wait = a1 * 10; break;
            case 5:
                // Out-of-range motion numbers leave this key doing nothing.
                if (a1 >= MotionCount()) break;
                SetMotion(a1);
                everyLayer([&](size_t j) { clocks_[j].time += into; });
                previousMotion_ = motion_;
                // Returns at once: the remaining layers belonged to the motion just left.
                return;
            // The volume byte defaults to full when 0; the third argument turns looping on.
            case 8: PlaySound(a1, a2 ? a2 : 255, key.args[2] != 0); break;
            case 11:
                if (sound_) sound_->StopEffect(effectChannel_);
                break;
            // Every layer goes to a1 seconds plus this layer's time past its key, with its wait
            // cleared.
            case 12: everyLayer([&](size_t j) { clocks_[j].time = a1 * 1000.0 + into, clocks_[j].wait = 0; }); break;
            case 13: {
                const double t = c.time;
                everyLayer([&](size_t j) { clocks_[j].time = t, clocks_[j].wait = 0; });
                break;
            }
            default: break;
        }
        c.key = k;
    }
}

// Negative indexes are not checked here; the one caller passes an unsigned byte. The key volume
// scales the animation volume: volume_ 128 with volume 255 plays at 128.
void TAnimationBmp::PlaySound(int index, int volume, bool loop) {
    if (!sound_ || index >= static_cast<int>(sounds_.size()) || !sounds_[index].pcm) return;
    sound_->PlayEffect(effectChannel_, name_ + sounds_[index].name, sounds_[index].pcm.Get()->pcm,
                       volume_ * volume / 255, loop);
}

int32_t TAnimationBmp::VoiceLevel() const {
    // 0 without a sound interface; otherwise the channel's level is clamped into 0..255.
    return sound_ ? std::clamp(sound_->VoiceLevel(streamChannel_), 0, 255) : 0;
}

// True with no valid motion, or when every layer's clock has reached its last key's time.
bool TAnimationBmp::Finished() const {
    if (motion_ < 0 || motion_ >= MotionCount()) return true;
    const auto& layers = data_.motions[motion_].layers;
    for (size_t i = 0; i < layers.size(); ++i)
        if (clocks_[i].time < layers[i].keys[TABMPLayer::kKeys - 1].time) return false;
    return true;
}

// A layer outside 0..255 means every layer.
void TAnimationBmp::SetTime(int layer, double ms) {
    if (layer >= 0 && layer < kMaxLayers) {
        clocks_[layer].time = ms, clocks_[layer].wait = 0;
        return;
    }
    for (auto& c : clocks_) c.time = ms, c.wait = 0;
}

void TAnimationBmp::SetWait(int layer, double ms) {
    if (layer >= 0 && layer < kMaxLayers) {
        clocks_[layer].wait = ms;
        return;
    }
    for (auto& c : clocks_) c.wait = ms;
}

// Out-of-range layers read as 0.
double TAnimationBmp::LayerTime(int layer) const { return layer >= 0 && layer < kMaxLayers ? clocks_[layer].time : 0; }
double TAnimationBmp::LayerWait(int layer) const { return layer >= 0 && layer < kMaxLayers ? clocks_[layer].wait : 0; }

// Right and bottom are exclusive; any area containing the point counts.
bool TAnimationBmp::HitTest(int32_t x, int32_t y) const {
    for (const THitArea& h : hits_)
        if (h.x <= x && x < h.right && h.y <= y && y < h.bottom) return true;
    return false;
}

void TAnimationBmp::PushHit(int32_t x, int32_t y, int32_t right, int32_t bottom, int32_t number) {
    // At most kMaxStack areas are kept; an area is skipped only when both corners coincide, so an
    // area of zero width alone is still kept.
    if (hits_.size() >= kMaxStack || (x == right && y == bottom)) return;
    hits_.push_back({x, y, right, bottom, number});
}

const TARGB8888* TAnimationBmp::Picture(int index) const {
    return index >= 0 && index < ImageCount() ? images_[index].Get() : nullptr;
}

// The new movie or picture is loaded before the slot is touched, so a failure leaves it unchanged.
// A picture goes into the cache under name as given.
bool TAnimationBmp::ReplaceImage(int index, TMemoryStream& stream, const std::string& name) {
    if (index < 0 || index >= ImageCount()) return false;
    TImageSlot& slot = images_[index];
    if (Extension(name) == ".m") {
        auto movie = std::make_unique<TARGB8888Movie>();
        movie->SetName(name);
        if (!movie->LoadFromStream(stream, stream.Remaining())) return false;
        slot.movie = std::move(movie);
        slot.cached = {};
    } else {
        TImageHandle h(&res_.images, res_.images.Acquire(stream, stream.Remaining(), name));
        if (!h) return false;
        slot.cached = std::move(h);
        slot.movie.reset();
    }
    // Drops a SetImage picture so the replacement shows, then applies the slot's effects to it
    // again.
    slot.own.reset();
    slot.Refilter();
    return true;
}

const TARGB8888* TAnimationBmp::TImageSlot::Decoded() const {
    // Priority: a picture set by SetImage, then the movie's current frame, then the cached
    // picture.
    if (own) return own.get();
    return movie ? &movie->Image() : cached.Get();
}

const TARGB8888* TAnimationBmp::TImageSlot::Get() const {
    // A movie with no SetImage picture shows its current frame unfiltered, since filtering it once
    // would freeze the frame.
    if (movie && !own) return &movie->Image();
    return filtered ? filtered.get() : Decoded();
}

// The copy outranks both the movie and the cached picture until ReplaceImage drops it.
void TAnimationBmp::SetImage(int index, const TARGB8888& picture) {
    if (index < 0 || index >= ImageCount()) return;
    auto copy = std::make_unique<TARGB8888>();
    copy->AssignImage(picture);
    images_[index].own = std::move(copy);
    images_[index].Refilter();
}

void TAnimationBmp::SetImageEffects(int index, const std::string& text) {
    // A text equal to the stored one, ignoring case, is not parsed again.
    if (index < 0 || index >= ImageCount() || EqualsNoCase(images_[index].effectText, text)) return;
    images_[index].effectText = text.substr(0, 4096);
    images_[index].effects = ParseImageEffects(images_[index].effectText);
    images_[index].Refilter();
}

void TAnimationBmp::TImageSlot::Refilter() {
    // Cleared first, so no effects or no picture leaves no copy and Get falls back to the decoded
    // picture.
    filtered.reset();
    if (movie && !own) return;  // a movie's frames are shown as they are
    const TARGB8888* source = Decoded();
    if (effects.empty() || !source || source->Empty()) return;
    auto copy = std::make_unique<TARGB8888>();
    copy->AssignImage(*source);
    ApplyImageEffects(*copy, effects);
    copy->Touch();
    filtered = std::move(copy);
}

const std::vector<TImageEffect>& TAnimationBmp::ImageEffects(int index) const {
    // Out-of-range indexes get a shared empty list, since a reference must be returned.
    static const std::vector<TImageEffect> kNone;
    return index >= 0 && index < ImageCount() ? images_[index].effects : kNone;
}

// Rewrites only layer 1 of motion 0 as a rectangle. Images, sounds, other motions and the clocks
// are left as they are.
void TAnimationBmp::MakeRectangleMotion(uint32_t colour, uint8_t blend, int32_t x, int32_t y, int32_t right,
                                        int32_t bottom) {
    if (data_.motions.empty()) data_.motions.resize(1);
    TABMPMotion& m = data_.motions[0];
    m.Reset();
    TABMPKey& k0 = m.layers[1].keys[0];
    k0.time = 0;
    k0.kind = akRectangle;
    k0.blend = blend;
    // Coordinates are clamped to 16 bits, e.g. 40000 is stored as 32767.
    auto s16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    k0.dst = {s16(x), s16(y), s16(right), s16(bottom)};
    // The colour's top byte is the opacity: 0x80FF0000 gives base colour 0xFF0000 and opacity 128.
    k0.baseColour = colour & 0xFFFFFF;
    k0.opacity = static_cast<uint8_t>(colour >> 24);
    TABMPKey& k1 = m.layers[1].keys[1];
    k1.time = 1000;
    // At 1000 ms key 1 jumps back to key 0, keeping the time past key 1, so the rectangle repeats
    // every 1000 ms and the layer never finishes.
    k1.action = 1;
    k1.args[0] = 0;
}

}  // namespace zel
