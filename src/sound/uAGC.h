// The automatic gain control a stream track applies to its decoded sound
// (the message window evens out voices with it). Every 16-bit sample, left
// and right alike, is multiplied by the current gain. While the output stays
// under the target level the gain is raised after each window of 0x3000
// samples by target / peak x rate (or eased back toward 1 after a window of
// silence); a sample that reaches the target is clamped to +-32760 and lowers
// the gain at once by rate x level / target. A target at or below the
// silence threshold switches it off.
//
// Kept finite whatever the settings: the rate is taken in 0..1, the gain
// stays within [1/64, 64] and a window without any sound above zero raises
// nothing (the peak it would divide by is 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

class TAGC {
public:
    static constexpr int32_t kWindow = 0x3000;
    static constexpr float kMinGain = 1.0f / 64, kMaxGain = 64.0f;

    void Configure(int32_t target, int32_t threshold, float rate, float initialGain);
    void Reset();
    // bytes of interleaved 16-bit samples, in place.
    void Process(int16_t* samples, size_t bytes);

    float Gain() const { return gain_; }
    bool On() const { return target_ > threshold_; }

private:
    float gain_ = 1.0f, initialGain_ = 1.0f, rate_ = 0.05f;
    int32_t target_ = 0, threshold_ = 800;
    int32_t count_ = 0, peak_ = 0, silent_ = 0;
};

}  // namespace zel
