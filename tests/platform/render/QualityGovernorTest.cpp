#include "platform/render/QualityGovernor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

/// A stretch of frames at one frame rate.
struct Stretch {
    double seconds;
    double fps;
};

/// Plays the stretches; returns the time at which the governor chose low, or -1.
double playUntilLow(QualityGovernor& g, const std::vector<Stretch>& stretches) {
    double t = 0.0;
    for (const Stretch& s : stretches) {
        const double dt = 1.0 / s.fps;
        // The small allowance keeps rounding in the running sum from dropping a stretch's last
        // frame: 20 s at 60 fps should play 1200 frames.
        for (double done = 0.0; done + dt <= s.seconds + 1e-9; done += dt) {
            t += dt;
            if (g.frame(dt)) return t;
        }
    }
    return -1.0;
}

// With a 60 Hz display 55 fps is tolerated and 50 is not; 100 fps on a 120 Hz display falls short
// by the same ratio as 50 on 60. Slowness in the first two seconds is ignored, and a second at
// full speed between two slow spells keeps them from adding up.
TEST(QualityGovernor, ChoosesLowOnlyAfterSeconds_OfFramesSlowerThanTheDisplay) {
    struct Case {
        std::string name;
        double hz;
        std::vector<Stretch> stretches;
        double earliest, latest;  // when it chooses low (within a judging window); -1: never
    };
    const std::vector<Case> cases = {
        {"keeps up", 60, {{20, 60}}, -1, -1},
        {"just within the tolerance", 60, {{20, 55}}, -1, -1},
        {"too slow from the start", 60, {{20, 40}}, 4.9, 5.6},
        {"slow only while warming up", 60, {{2, 10}, {20, 60}}, -1, -1},
        {"slow spells with a recovery between",
         60,
         {{4, 60}, {2.5, 40}, {1, 60}, {2.5, 40}},
         -1,
         -1},
        {"slow later on", 60, {{10, 60}, {10, 45}}, 12.5, 13.6},
        {"a fast display the machine cannot follow", 120, {{20, 100}}, 4.9, 5.6},
        {"unknown refresh rate taken as 60", 0, {{20, 50}}, 4.9, 5.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own governor, as a choice of low would carry over.
        QualityGovernor g(c.hz);
        const double at = playUntilLow(g, c.stretches);
        if (c.earliest < 0) {
            EXPECT_EQ(at, -1.0);
            EXPECT_FALSE(g.low());
        } else {
            EXPECT_GE(at, c.earliest);
            EXPECT_LE(at, c.latest);
            EXPECT_TRUE(g.low());
        }
    }
}

TEST(QualityGovernor, HitchesAreNotEvidenceAndLowIsChosenOnce) {
    QualityGovernor g(60);
    // Seconds of one-second hitches (a hidden window) between normal frames.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(g.frame(1.0));
        for (int f = 0; f < 30; ++f) EXPECT_FALSE(g.frame(1.0 / 60.0));
    }
    EXPECT_FALSE(g.low());
    int chosen = 0;
    // Twenty seconds at half speed leave ample time to choose low, yet just one of the 600 calls
    // may return true.
    for (int f = 0; f < 600; ++f) chosen += g.frame(1.0 / 30.0) ? 1 : 0;
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(g.low());
    EXPECT_FALSE(g.frame(1.0 / 30.0));
}

/// Plays `seconds` of frames at `fps`; how many times the quality changed.
int play(QualityGovernor& g, double seconds, double fps) {
    int changes = 0;
    for (int f = 0; f < static_cast<int>(seconds * fps + 0.5); ++f) changes += g.frame(1.0 / fps);
    return changes;
}

TEST(QualityGovernor, LowTriesHighAgainAfterAStretchThatKeepsUp) {
    QualityGovernor g(60, Quality::Low);
    EXPECT_EQ(play(g, QualityGovernor::kRetrySeconds - 1.0, 60), 0) << "not yet";
    EXPECT_EQ(play(g, 4.0, 60), 1);
    EXPECT_EQ(g.quality(), Quality::High);
    // Hysteresis: keeping up at low needs more than not falling behind at high.
    QualityGovernor marginal(60, Quality::Low);
    EXPECT_EQ(play(marginal, 120.0, 56), 0) << "56 of 60 is not room to spare";
    EXPECT_TRUE(marginal.low());
}

TEST(QualityGovernor, ATryOfHighThatFailsSoonWaitsTwiceAsLongForTheNext) {
    QualityGovernor g(60, Quality::Low);
    double wait = g.retrySeconds();
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(play(g, wait + 3.0, 60), 1) << "tries high";
        EXPECT_EQ(play(g, 8.0, 30), 1) << "cannot hold it";
        EXPECT_EQ(g.retrySeconds(), std::min(QualityGovernor::kMaxRetrySeconds, 2 * wait));
        wait = g.retrySeconds();
    }
    // High that holds for a while before a slow patch does not lengthen the wait.
    EXPECT_EQ(play(g, wait + 3.0, 60), 1);
    EXPECT_EQ(play(g, 60.0, 60), 0);
    EXPECT_EQ(play(g, 8.0, 30), 1);
    EXPECT_EQ(g.retrySeconds(), wait);
}

TEST(QualityGovernor, TimeNotJudgedBreaksAStreak) {
    QualityGovernor g(60);
    play(g, 3.0, 60);  // warmed up
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(play(g, 2.0, 30), 0);  // slow, but only two seconds at a time
        g.unjudged();
    }
    EXPECT_FALSE(g.low());
    EXPECT_EQ(play(g, 4.0, 30), 1);
}

}  // namespace
}  // namespace engine
