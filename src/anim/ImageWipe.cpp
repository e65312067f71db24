#include "anim/ImageWipe.h"

#include <cmath>

#include "anim/AnimationBmpLib.h"
#include "base/MemStream.h"

namespace zel {

bool TImageWipe::Begin(const std::string& name, uint8_t effectChannel, uint8_t streamChannel) {
    image_.Reset();
    played_ = 0;
    if (!image_.Load(name, {}, false, true)) return false;
    image_.MoveTo(0, 0, TZelGraphic::kWipeLayer, 0);
    image_.SetEffectChannel(effectChannel);
    image_.SetStreamChannel(streamChannel);
    image_.Show();
    image_.StartLabelNumber(0, true);
    image_.Update(0xFFFFFFFFu, 0);
    return true;
}

const TARGB8888* TImageWipe::FirstPicture() { return image_.Animation().Picture(0); }

int32_t TImageWipe::Length() {
    // The length the file states; 0 when it states none (the wipe then plays
    // at its own speed).
    return image_.Animation().TotalTime();
}

bool TImageWipe::Advance(int32_t elapsedMs, double speed) {
    if (!image_.Loaded()) return true;
    // The animation's own speed factor stretches it over the fade (its key
    // waits still run in real time, as under any speed factor).
    const double factor = std::isfinite(speed) && speed > 0 ? std::min(speed, 1000.0) : 1.0;
    image_.Animation().SetSpeed(static_cast<float>(factor));
    const int32_t elapsed = std::max(0, elapsedMs);
    image_.Update(0xFFFFFFFFu, elapsed);
    played_ += elapsed;
    // It ends when the animation does, or when a layer's clock reaches the
    // length the file states (keys after it are unused ones). A wipe that
    // never gets there (a looping motion) ends after a minute all the same.
    const TAnimationBmp& a = image_.Animation();
    if (a.Finished() || played_ >= 60000) return true;
    const int32_t length = Length();
    if (length <= 0) return false;
    const TABMPFile& f = a.Model();
    const int m = a.CurrentMotion();
    if (m >= 0 && m < static_cast<int>(f.motions.size()))
        for (size_t i = 0; i < f.motions[static_cast<size_t>(m)].layers.size(); ++i)
            if (a.LayerTime(static_cast<int>(i)) >= length) return true;
    return false;
}

void TImageWipe::Draw(TARGB8888CellDraw& cells, int32_t mask) { image_.Draw(cells, static_cast<uint32_t>(mask), 0, 0); }

void TImageWipe::Reset() {
    image_.Reset();
    played_ = 0;
}

void TImageWipe::SaveState(TMemoryStream& s) { image_.SaveState(s); }

void TImageWipe::LoadState(TMemoryStream& s) {
    // A damaged record leaves the stream where it was; the wipe restarts empty.
    if (!image_.LoadState(s)) Reset();
    played_ = 0;
}

}  // namespace zel
