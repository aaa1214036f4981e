/*
 * Advances both clocks by one frame; scaled time adds the rounded float that deltaTime() returns,
 * unscaled time the full double.
 */
#include "platform/time/FrameClock.h"

namespace engine {

void FrameClock::advance(double unscaledSeconds) {
    frameSeconds_ = unscaledSeconds;
    unscaledDeltaTime_ = static_cast<float>(unscaledSeconds);
    deltaTime_ = static_cast<float>(unscaledSeconds * timeScale_);
    unscaledTime_ += unscaledSeconds;
    time_ += static_cast<double>(deltaTime_);
    ++frameCount_;
}

}  // namespace engine
