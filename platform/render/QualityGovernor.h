#pragma once
/// Chooses the drawing quality from the frame rate: low (no bloom, a lower render scale) once
/// frames have come slower than the display refreshes for a few seconds in a row. It never
/// goes back up by itself: a phone that could not keep up once would otherwise flip between
/// the two. Frames are judged in half-second windows, after a warm-up that skips loading and
/// first-use costs; a single long frame (a hitch, the window hidden) is not evidence.

namespace engine {

enum class Quality { Low, High };

class QualityGovernor {
public:
    static constexpr double kWarmUpSeconds = 2.0;  ///< not judged: loading, first draws
    static constexpr double kWindowSeconds = 0.5;  ///< frames are counted per window
    static constexpr double kSlowSeconds = 3.0;    ///< this long too slow in a row: low
    static constexpr double kTolerance = 0.9;      ///< under 90 % of the refresh rate is slow
    static constexpr double kHitchSeconds = 0.5;   ///< longer frames are left out

    /// `displayHz`: the display's refresh rate; 0 or less when unknown (60 is assumed).
    explicit QualityGovernor(double displayHz);

    /// Feeds one frame's wall time in seconds. True exactly once: when it chooses low.
    bool frame(double seconds);
    bool low() const { return low_; }

private:
    double hz_;
    double elapsed_ = 0.0;
    double windowTime_ = 0.0;
    int windowFrames_ = 0;
    double slowFor_ = 0.0;
    bool low_ = false;
};

}  // namespace engine
