// The start of a run forgives a new player's first taps: the runway lies under both sub-lanes
// of each track, so a hop before the first cube moves a ball without dropping it.
#include "GameFixture.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/HumanPlayer.h"
#include "game/model/ApplicationModel.h"
#include "platform/input/ScreenSide.h"

namespace scenario {
namespace {

using game::ApplicationModel;

/// The balls reach the first cube's near end (z 45.5) about 5.4 s into a run.
constexpr int RUNWAY_FRAMES = 324;

class ForgivingStartFixture : public GameFixture {
protected:
    /// Both halves touched in the same frame, lifted in the next.
    void tapBoth() {
        const engine::Vec2 s = engine().screenSize();
        engine().input().touchDown(801, engine::tapPoint(engine::ScreenSide::Left, s));
        engine().input().touchDown(802, engine::tapPoint(engine::ScreenSide::Right, s));
        frames(1);
        engine().input().touchUp(801);
        engine().input().touchUp(802);
    }
    /// From the next run's first frame: taps at `tapFrame`, then lets nothing happen until
    /// the balls are on the first cube's level, then plays well. Returns the score reached
    /// when ten cubes were passed or the run ended, whichever came first.
    int tapThenPlay(int tapFrame) {
        frames(tapFrame);
        tapBoth();
        while (refs_.ballLeft->position().z < 46.0f && ApplicationModel::isPlayingState())
            frames(1);
        if (!ApplicationModel::isPlayingState()) return -1;  // fell on the runway itself
        game::AutoPlayer player;
        for (int i = 0;
             i < 60 * 10 && ApplicationModel::isPlayingState() && ApplicationModel::score < 10;
             ++i) {
            player.beforeFrame(engine());
            engine().frame(kDt);
        }
        return ApplicationModel::isPlayingState() ? ApplicationModel::score : -1;
    }
    /// Ends the run by letting the balls run off, and starts the next one.
    void nextRun() {
        for (int i = 0; i < 60 * 20 && ApplicationModel::isPlayingState(); ++i) frames(1);
        ASSERT_TRUE(ApplicationModel::isGameOverState());
        press("RetryButton");
    }
};

// At every frame of the runway ride, one tap hopping both balls: they stay up, and from where
// they are a player who then plays well passes the first ten cubes.
TEST_F(ForgivingStartFixture, ATapAtAnyFrameOfTheRunwayNeverEndsTheRun) {
    boot();
    startRun();
    for (int tapFrame = 0; tapFrame <= RUNWAY_FRAMES; ++tapFrame) {
        SCOPED_TRACE("tap at frame " + std::to_string(tapFrame));
        EXPECT_GE(tapThenPlay(tapFrame), 10);
        nextRun();
    }
}

TEST_F(ForgivingStartFixture, AHopOutAndBackOnTheRunwayLeavesTheBallsOnTheirStartLanes) {
    boot();
    startRun();
    for (int tapFrame : {0, 60, 150, 240, RUNWAY_FRAMES - 40}) {
        SCOPED_TRACE("first tap at frame " + std::to_string(tapFrame));
        frames(tapFrame);
        tapBoth();
        frames(30);  // landed on the inner runway
        EXPECT_TRUE(ApplicationModel::isPlayingState());
        EXPECT_FLOAT_EQ(refs_.ballLeft->position().x, -1.5f);
        EXPECT_FLOAT_EQ(refs_.ballRight->position().x, 1.5f);
        tapBoth();
        frames(30);
        EXPECT_TRUE(ApplicationModel::isPlayingState());
        EXPECT_FLOAT_EQ(refs_.ballLeft->position().x, -3.75f);
        EXPECT_FLOAT_EQ(refs_.ballRight->position().x, 3.75f);
        EXPECT_NEAR(refs_.ballLeft->position().y, 0.72f, 0.05f) << "rolls on the runway";
        nextRun();
    }
}

// A second tap on Play goes to the run that has just started: it hops both balls onto the
// inner runways instead of into the void.
TEST_F(ForgivingStartFixture, ADoubleTapOnPlayDoesNotEndTheRun) {
    boot();
    press("PlayButton");
    ASSERT_TRUE(visible("How2PlayLayer"));
    press("How2PlayPlayButton");
    tapBoth();  // the second tap of a double tap
    seconds(1.0);
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_FLOAT_EQ(refs_.ballLeft->position().x, -1.5f);
    EXPECT_GT(refs_.ballLeft->position().y, 0.5f);
}

// Staying on an inner runway past its end drops the ball: the first cube runs beside it, and
// only hopping onto that cube goes on.
TEST_F(ForgivingStartFixture, TheInnerRunwayEndsBesideTheFirstCube) {
    boot();
    startRun();
    tapBoth();
    for (int i = 0; i < 60 * 10 && ApplicationModel::isPlayingState(); ++i) frames(1);
    ASSERT_TRUE(ApplicationModel::isGameOverState());
    EXPECT_GT(refs_.ballLeft->position().z, 49.5f);
    EXPECT_LT(refs_.ballLeft->position().z, 52.0f);
    EXPECT_EQ(ApplicationModel::score, 0);
}

// The built-in first-time player tries the control on the runway most runs, as the card
// invites; none of its first runs ends before the first cube for it.
TEST_F(ForgivingStartFixture, AFirstTimePlayersTryOnTheRunwayDoesNotEndItsRun) {
    int tried = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        boot(nullptr, seed);
        game::HumanPlayer player(game::human_profiles::FIRST_TIME, seed);
        bool hoppedOnRunway = false;
        for (int i = 0; i < 60 * 120 && !ApplicationModel::isGameOverState(); ++i) {
            player.beforeFrame(engine());
            engine().frame(kDt);
            if (ApplicationModel::isPlayingState() && refs_.ballLeft->position().z < 40.0f &&
                (refs_.ballLeft->position().x != -3.75f || refs_.ballRight->position().x != 3.75f))
                hoppedOnRunway = true;
        }
        tried += hoppedOnRunway;
        EXPECT_GT(ApplicationModel::score, 0) << "ended before the first cube";
        TearDown();
    }
    EXPECT_GE(tried, 10) << "the try on the runway is what is being checked";
}

}  // namespace
}  // namespace scenario
