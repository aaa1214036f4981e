/*
 * Gathers frame times into windows, compares each window's rate with the display's, and latches
 * low after enough slow windows.
 */
#include "platform/render/QualityGovernor.h"

namespace engine {

QualityGovernor::QualityGovernor(double displayHz) : hz_(displayHz > 0.0 ? displayHz : 60.0) {}

bool QualityGovernor::frame(double seconds) {
    // The negated comparison turns away NaN as well as negative times.
    if (low_ || !(seconds >= 0.0) || seconds > kHitchSeconds) return false;
    elapsed_ += seconds;
    if (elapsed_ <= kWarmUpSeconds) return false;
    windowTime_ += seconds;
    ++windowFrames_;
    if (windowTime_ < kWindowSeconds) return false;
    const double fps = static_cast<double>(windowFrames_) / windowTime_;
    // At 60 Hz the limit is 54: 26 frames in 0.5 s make 52, which is slow.
    if (fps < kTolerance * hz_)
        slowFor_ += windowTime_;
    else
        slowFor_ = 0.0;
    windowTime_ = 0.0;
    windowFrames_ = 0;
    if (slowFor_ < kSlowSeconds) return false;
    low_ = true;
    return true;
}

}  // namespace engine
