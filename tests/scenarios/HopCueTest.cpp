// The first plays' hop cue: a disc on the half to tap that closes in on each ball's moment to
// hop and reads "TAP" while a tap lands the ball on its next cube.
#include "GameFixture.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/UI.h"

namespace scenario {
namespace {

using game::ApplicationModel;

class HopCueFixture : public GameFixture {
protected:
    /// Frames until the left cue reads "TAP", or -1 when it does not within `limit` frames.
    int framesUntilTap(int limit) {
        for (int f = 0; f < limit; ++f) {
            if (visible("HopCueLeft") && text("HopCueLeftText") == "TAP") return f;
            frames(1);
        }
        return -1;
    }
    /// Taps the centre of the left cue's disc, where the cue asks for it.
    void tapCue() {
        engine().ui().layout(engine().scene(), engine().screenSize());
        const auto* disc = engine().scene().find("HopCueLeftDisc")->get<engine::UIElement>();
        engine().input().touchDown(905, disc->screenRect().center());
        frames(1);
        engine().input().touchUp(905);
    }
};

TEST_F(HopCueFixture, InAFirstRunTheCueClosesInThenAsksForTheTapAndTheTapLands) {
    boot();
    startRun();
    // The balls ride the runway; the first hop is due on the first cube, about 6.2 s in.
    int shownAt = -1;
    for (int f = 0; f < 60 * 8 && shownAt < 0; ++f) {
        if (visible("HopCueLeft")) shownAt = f;
        frames(1);
    }
    ASSERT_GE(shownAt, 0) << "no cue in a first run";
    EXPECT_EQ(text("HopCueLeftText"), "") << "it shows before the moment";
    const float before = engine().scene().find("HopCueLeft")->localScale().x;
    const int wait = framesUntilTap(60);
    ASSERT_GE(wait, 0);
    // Shown early enough to act on: a reaction time and a glance across fit in before it.
    EXPECT_GE(wait, 30);
    EXPECT_GT(before, engine().scene().find("HopCueLeft")->localScale().x) << "closes in";

    const int scoreBefore = ApplicationModel::score;
    tapCue();  // the disc passes the tap on to the half under it
    frames(1);
    EXPECT_FALSE(visible("HopCueLeft")) << "gone while the ball is in the air";
    frames(24);  // landed (the right ball, left alone, is about to run off)
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_FLOAT_EQ(refs_.ballLeft->position().x, -1.5f);
    EXPECT_GT(refs_.ballLeft->position().y, 0.6f) << "landed on the next cube";
    EXPECT_GT(ApplicationModel::score, scoreBefore);
}

// Once the how-to-play screen no longer shows, or a run has passed ten cubes, the cue is gone.
TEST_F(HopCueFixture, ThePlayerWhoHasLearntGetsNoCue) {
    struct Case {
        const char* what;
        int how2PlayCount;
        int best;
    };
    for (const Case& c :
         {Case{"how-to-play seen six times", 6, 0}, Case{"a run passed ten cubes", 0, 10}}) {
        SCOPED_TRACE(c.what);
        auto stored = std::make_unique<engine::MemoryPrefStore>();
        stored->setInt(game::Constants::HOW_2_PLAY_COUNT, c.how2PlayCount);
        stored->setInt(game::Constants::BEST_SCORE, c.best);
        boot(std::move(stored));
        startRun();
        bool shown = false;
        for (int f = 0; f < 60 * 8; ++f) {
            shown = shown || visible("HopCueLeft") || visible("HopCueRight");
            frames(1);
        }
        EXPECT_FALSE(shown);
        TearDown();
    }
}

}  // namespace
}  // namespace scenario
