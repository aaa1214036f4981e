/*
 * Sorts frame times into windows and turns each window's rate into evidence for or against the
 * current quality. frame() adds that up as a streak and calls change() once it lasts long enough,
 * which restarts the warm-up. unjudged() empties the window and the streak but leaves warm-up and
 * retry wait alone.
 */
#include "platform/render/QualityGovernor.h"

#include <algorithm>

namespace engine {

QualityGovernor::QualityGovernor(double displayHz, Quality start)
    : hz_(displayHz > 0.0 ? displayHz : 60.0), quality_(start) {}

void QualityGovernor::unjudged() {
    windowTime_ = 0.0;
    windowFrames_ = 0;
    streak_ = 0.0;
}

void QualityGovernor::change(Quality q) {
    if (q == Quality::Low) {
        // A try of high that could not hold: wait longer before the next one.
        if (sinceTry_ >= 0.0 && sinceTry_ < kFailedTrySeconds)
            retry_ = std::min(kMaxRetrySeconds, retry_ * 2.0);
        sinceTry_ = -1.0;
    } else {
        sinceTry_ = 0.0;
    }
    quality_ = q;
    streak_ = 0.0;
    warmUp_ = kWarmUpSeconds;  // the change itself costs a few frames
}

bool QualityGovernor::frame(double seconds) {
    // Written as a negation so that NaN is rejected too.
    if (!(seconds >= 0.0) || seconds > kHitchSeconds) return false;
    if (sinceTry_ >= 0.0) sinceTry_ += seconds;
    if (warmUp_ > 0.0) {
        warmUp_ -= seconds;
        return false;
    }
    windowTime_ += seconds;
    ++windowFrames_;
    if (windowTime_ < kWindowSeconds) return false;
    const double fps = static_cast<double>(windowFrames_) / windowTime_;
    // At 60 Hz, 56 fps counts for neither side: slow is under 54, keeping up is 58.2 or more.
    const bool counts = quality_ == Quality::High ? fps < kTolerance * hz_ : fps >= kKeepsUp * hz_;
    streak_ = counts ? streak_ + windowTime_ : 0.0;
    windowTime_ = 0.0;
    windowFrames_ = 0;
    if (quality_ == Quality::High && streak_ >= kSlowSeconds) {
        change(Quality::Low);
        return true;
    }
    if (quality_ == Quality::Low && streak_ >= retry_) {
        change(Quality::High);
        return true;
    }
    return false;
}

}  // namespace engine
