#pragma once
/// Chooses the drawing quality from the frame rate, both ways. High drops to low (no bloom, a
/// lower render scale) once frames have come slower than the display refreshes for a few
/// seconds in a row; low goes back up to try high again after a longer stretch that keeps up
/// with room to spare. The two thresholds differ (hysteresis), and each try of high that fails
/// soon doubles the wait before the next, so a machine that cannot hold high does not flip
/// between the two. Frames are judged in half-second windows, after a warm-up (at the start
/// and after each change) that skips loading and first-use costs; a single long frame (a
/// hitch, the window hidden) is not evidence, and time the caller does not judge (menus, a
/// pause) breaks a streak instead of adding to it.

namespace engine {

enum class Quality { Low, High };

class QualityGovernor {
public:
    static constexpr double kWarmUpSeconds = 2.0;  ///< not judged: loading, first draws
    static constexpr double kWindowSeconds = 0.5;  ///< frames are counted per window
    static constexpr double kSlowSeconds = 3.0;    ///< this long too slow in a row: low
    static constexpr double kTolerance = 0.9;      ///< under 90 % of the refresh rate is slow
    static constexpr double kHitchSeconds = 0.5;   ///< longer frames are left out
    /// At low, frames at 97 % of the refresh rate or more for this long: try high again.
    static constexpr double kKeepsUp = 0.97;
    static constexpr double kRetrySeconds = 30.0;
    /// A try of high that drops again within this long doubles the wait, up to the cap.
    static constexpr double kFailedTrySeconds = 20.0;
    static constexpr double kMaxRetrySeconds = 480.0;

    /// `displayHz`: the display's refresh rate; 0 or less when unknown (60 is assumed).
    /// `start`: the quality it starts from.
    explicit QualityGovernor(double displayHz, Quality start = Quality::High);

    /// Feeds one judged frame's wall time in seconds. True when the quality has just changed.
    bool frame(double seconds);
    /// Time that is not judged went by: a slow or fast streak starts again after it.
    void unjudged();
    Quality quality() const { return quality_; }
    bool low() const { return quality_ == Quality::Low; }
    /// How long a stretch that keeps up at low now has to last before high is tried.
    double retrySeconds() const { return retry_; }

private:
    void change(Quality q);

    double hz_;
    Quality quality_;
    double warmUp_ = kWarmUpSeconds;  ///< judged time still to skip
    double windowTime_ = 0.0;
    int windowFrames_ = 0;
    double streak_ = 0.0;     ///< slow (at high) or keeping up (at low), in a row
    double sinceTry_ = -1.0;  ///< judged time since high was last tried, < 0: not trying
    double retry_ = kRetrySeconds;
};

}  // namespace engine
