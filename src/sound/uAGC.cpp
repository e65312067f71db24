#include "sound/uAGC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zel {

namespace {
float Bounded(float gain) { return std::isfinite(gain) ? std::clamp(gain, TAGC::kMinGain, TAGC::kMaxGain) : 1.0f; }
}  // namespace

void TAGC::Configure(int32_t target, int32_t threshold, float rate, float initialGain) {
    target_ = target;
    threshold_ = threshold;
    rate_ = std::isfinite(rate) ? std::clamp(rate, 0.0f, 1.0f) : 0.0f;
    initialGain_ = Bounded(initialGain);
    gain_ = initialGain_;
}

void TAGC::Reset() {
    gain_ = initialGain_;
    count_ = peak_ = silent_ = 0;
}

void TAGC::Process(int16_t* samples, size_t bytes) {
    if (target_ <= threshold_) return;
    const size_t n = bytes / 2;
    for (size_t i = 0; i < n; ++i) {
        const int32_t s = samples[i];
        // Truncated toward zero; the gain is finite, so the product is too.
        int32_t v = static_cast<int32_t>(static_cast<float>(s) * gain_);
        const int32_t a = std::abs(v);
        if (std::abs(s) < threshold_) ++silent_;
        else silent_ = 0;
        if (a < target_) {
            peak_ = std::max(peak_, a);
            if (++count_ > kWindow) {
                if (silent_ > kWindow) {
                    // Through silence the gain eases back toward 1 (at most
                    // the whole way in one step: a larger rate would swing past it).
                    gain_ = Bounded(gain_ + std::min(rate_ * 10, 1.0f) * (1 - gain_));
                } else {
                    if (peak_ > 0)
                        gain_ = Bounded(gain_ + static_cast<float>(target_) / static_cast<float>(peak_) * rate_);
                    count_ = peak_ = 0;
                }
            }
            v = std::clamp(v, -32767, 32767);
        } else {
            v = std::clamp(v, -32760, 32760);
            gain_ = Bounded(gain_ - rate_ * static_cast<float>(a) / static_cast<float>(target_));
            count_ = peak_ = 0;
        }
        samples[i] = static_cast<int16_t>(v);
    }
}

}  // namespace zel
