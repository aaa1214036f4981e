// Frame clock and behaviour timers, counted in scaled time.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Timers.h"

namespace engine {
namespace {

constexpr double kFrame = 0.125;  // exact in binary, so due times compare exactly

class TimersTest : public ::testing::Test {
protected:
    // Each call makes a new object, so tests and loop passes get separate behaviours even when the
    // name repeats.
    Behaviour& behaviour(const char* name) {
        auto& b = engine_.scene().create(name).add<Behaviour>();
        return b;
    }
    void frames(int n, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) engine_.frame(seconds);
    }
    /// Scaled time of every call of a timer.
    std::function<void()> recordInto(std::vector<double>& times) {
        // The closure keeps a reference to `times`, so the vector must outlive the timer, or the
        // timer must be cancelled first.
        return [this, &times] { times.push_back(engine_.clock().time()); };
    }

    Engine engine_;
};

TEST_F(TimersTest, FirstCallThenEveryPeriodInScaledTime) {
    struct Case {
        const char* what;
        float timeScale, first, period;
        int frames;
        std::vector<double> calls;  // scaled time of the frame in which each call ran
    };
    // At half speed a frame adds 0.0625 s, so 12 frames reach 0.75 and only two calls fit. "First
    // at once" runs in the first frame, at 0.125, yet its second call comes at 0.375 and not 0.5:
    // the period counts from the due time 0, not from the frame that ran the call. A first delay
    // of 0.3 waits for the frame that ends at 0.375.
    const Case cases[] = {
        {"normal speed", 1.0f, 0.5f, 0.25f, 12, {0.5, 0.75, 1.0, 1.25, 1.5}},
        {"half speed", 0.5f, 0.5f, 0.25f, 12, {0.5, 0.75}},
        {"first at once", 1.0f, 0.0f, 0.375f, 7, {0.125, 0.375, 0.75}},
        {"first between frames", 1.0f, 0.3f, 1.0f, 12, {0.375, 1.375}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.clock().setTimeScale(c.timeScale);
        Behaviour& b = behaviour("timer");
        const double t0 = engine_.clock().time();
        std::vector<double> calls;
        b.invokeRepeating(recordInto(calls), c.first, c.period);
        frames(c.frames);
        // The cases share one engine whose clock runs on, so times are made relative to the start
        // of the case. All of them are multiples of 1/16, which keeps the subtraction exact enough
        // for EXPECT_EQ.
        for (double& t : calls) t -= t0;
        EXPECT_EQ(calls, c.calls);
        // Without this the timer would run on into the next case and write to a `calls` that no
        // longer exists.
        b.cancelInvoke();
    }
}

TEST_F(TimersTest, TimeScaleZeroHoldsTimersWhereTheyStopped) {
    Behaviour& b = behaviour("timer");
    std::vector<double> calls;
    b.invokeRepeating(recordInto(calls), 0.5f, 0.5f);
    frames(3);  // 0.375 of 0.5 elapsed
    engine_.clock().setTimeScale(0.0f);
    frames(40);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine_.clock().time(), 0.375);
    // Unscaled time counts the 40 frozen frames as well: 3 + 40 = 43.
    EXPECT_EQ(engine_.clock().unscaledTime(), 43 * kFrame);

    engine_.clock().setTimeScale(1.0f);
    frames(1);
    EXPECT_EQ(calls, (std::vector<double>{0.5})) << "the remaining 0.125 s ran out first";
    frames(4);
    EXPECT_EQ(calls, (std::vector<double>{0.5, 1.0}));
}

TEST_F(TimersTest, CancelInvokeStopsOnlyThatBehavioursTimers) {
    Behaviour& a = behaviour("a");
    Behaviour& b = behaviour("b");
    std::vector<double> aCalls, bCalls;
    a.invokeRepeating(recordInto(aCalls), 0.125f, 0.125f);
    a.invokeRepeating(recordInto(aCalls), 0.125f, 0.125f);
    b.invokeRepeating(recordInto(bCalls), 0.125f, 0.125f);
    frames(2);
    EXPECT_EQ(engine_.timers().liveCount(), 3);

    a.cancelInvoke();
    EXPECT_EQ(engine_.timers().liveCount(), 1);
    frames(2);
    // Two timers ran in two frames before the cancel, which makes 4; the two frames after it add
    // nothing.
    EXPECT_EQ(aCalls.size(), 4u);
    EXPECT_EQ(bCalls, (std::vector<double>{0.125, 0.25, 0.375, 0.5}));

    // A behaviour may start again after cancelling.
    a.invokeRepeating(recordInto(aCalls), 0.125f, 1.0f);
    frames(1);
    EXPECT_EQ(aCalls.size(), 5u);
}

TEST_F(TimersTest, LongFrameCatchesUpEveryMissedPeriod) {
    Behaviour& b = behaviour("timer");
    std::vector<uint64_t> callFrames;
    // A due time equal to the current time counts as reached, so a frame from 0 to 1.0 covers
    // 0.25, 0.5, 0.75 and 1.0. All four calls see frame count 1, because the clock advances before
    // the timers run.
    b.invokeRepeating([&] { callFrames.push_back(engine_.clock().frameCount()); }, 0.25f, 0.25f);
    frames(1, 1.0);
    EXPECT_EQ(callFrames, (std::vector<uint64_t>{1, 1, 1, 1}));
    frames(1, 0.25);
    EXPECT_EQ(callFrames.size(), 5u);
}

TEST_F(TimersTest, CallbackMayCancelOrAddTimers) {
    Behaviour& owner = behaviour("owner");
    Behaviour& other = behaviour("other");
    int ownCalls = 0, added = 0, addedCalls = 0;
    owner.invokeRepeating(
        [&] {
            ++ownCalls;
            owner.cancelInvoke();  // stops the catch-up of this very frame
            // Enough new timers to grow the timer storage while it is being walked.
            for (int i = 0; i < 64; ++i, ++added)
                other.invokeRepeating([&] { ++addedCalls; }, 0.125f, 10.0f);
        },
        0.125f, 0.125f);
    // Left alone, the owner's timer would be due eight times in this frame.
    frames(1, 1.0);
    EXPECT_EQ(ownCalls, 1);
    EXPECT_EQ(addedCalls, 0) << "timers added in this frame are first due later";
    frames(1);
    // Added at time 1.0, the 64 timers are due at 1.125, which this frame reaches; their period of
    // 10 s keeps each to one call.
    EXPECT_EQ(addedCalls, added);
}

TEST(FrameClockTest, ScaledAndUnscaledTime) {
    FrameClock clock;
    clock.advance(0.5);
    EXPECT_EQ(clock.deltaTime(), 0.5f);
    clock.setTimeScale(0.5f);
    EXPECT_EQ(clock.deltaTime(), 0.5f) << "the running frame keeps its delta";
    clock.advance(0.5);
    EXPECT_EQ(clock.deltaTime(), 0.25f);
    EXPECT_EQ(clock.unscaledDeltaTime(), 0.5f);
    clock.setTimeScale(0.0f);
    clock.advance(0.5);
    EXPECT_EQ(clock.deltaTime(), 0.0f);
    // The three frames add 0.5, 0.25 and 0 of scaled time, while each adds 0.5 unscaled and counts
    // as a frame.
    EXPECT_EQ(clock.time(), 0.75);
    EXPECT_EQ(clock.unscaledTime(), 1.5);
    EXPECT_EQ(clock.frameCount(), 3u);
}

}  // namespace
}  // namespace engine
