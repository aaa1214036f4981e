#pragma once
/// Frame clock: scaled and unscaled frame time and the global time scale.
/// Scaled time is what gameplay, tweens and timers count; it stands still at time scale 0.

#include <cstdint>

namespace engine {

class FrameClock {
public:
    /// Starts a new frame that lasted `unscaledSeconds` of real (or virtual) time.
    void advance(double unscaledSeconds);

    /// Scaled duration of the current frame in seconds (0 while the time scale is 0).
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// The unscaled seconds the current frame was advanced by, exactly as given.
    double frameSeconds() const { return frameSeconds_; }
    /// Scaled seconds since launch.
    double time() const { return time_; }
    /// Unscaled seconds since launch.
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    /// Takes effect from the next frame on; the current frame keeps its delta.
    void setTimeScale(float scale) { timeScale_ = scale; }
    uint64_t frameCount() const { return frameCount_; }

private:
    double frameSeconds_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    float timeScale_ = 1.0f;
    uint64_t frameCount_ = 0;
};

}  // namespace engine
