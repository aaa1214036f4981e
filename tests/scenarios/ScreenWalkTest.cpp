// Every screen of the game is reached by taps alone and has a way out, walked as a player would.

#include "GameFixture.h"
#include "game/model/ApplicationModel.h"

namespace scenario {
namespace {

using game::ApplicationModel;

/// The layers a player sees in front: each screen of the walk names exactly these.
const char* const kScreens[] = {"HomeLayer",   "How2PlayLayer", "PauseLayer",      "GameOverLayer",
                                "Card3DLayer", "ShopLayer",     "LeaderboardLayer"};

// After each tap the whole list of screens is compared, not just the one expected, so a screen
// left open fails the step as surely as one that never came up.
class ScreenWalk : public GameFixture {
protected:
    /// Fails unless `shown` are visible and every other screen is hidden.
    void expectScreens(std::initializer_list<const char*> shown, const char* step) {
        // An empty `shown` asks that all seven be hidden. A name in `shown` that is missing from
        // kScreens would be passed over without a failure.
        for (const char* screen : kScreens) {
            const bool wanted = std::find_if(shown.begin(), shown.end(), [&](const char* s) {
                                    // The std::string makes this a comparison of text; two plain
                                    // pointers would compare addresses.
                                    return std::string(s) == screen;
                                }) != shown.end();
            EXPECT_EQ(visible(screen), wanted) << screen << " after " << step;
        }
    }
    void untilGameOver() {
        // At most 1800 frames, about 30 seconds of play, so a run that never ends fails below
        // instead of hanging the test.
        for (int i = 0; i < 60 * 30 && !ApplicationModel::isGameOverState(); ++i) frames(1);
        ASSERT_TRUE(ApplicationModel::isGameOverState());
    }
};

TEST_F(ScreenWalk, EveryScreenIsReachedByTapsAndLeadsOnward) {
    boot();
    expectScreens({"HomeLayer"}, "launch");

    press("HomeCartButton");
    expectScreens({"Card3DLayer"}, "home shop button");
    tap3d("ChooserBackButton");
    expectScreens({"HomeLayer"}, "chooser back");

    press("HomeCartButton");
    tap3d("ChooserNeonButton");
    expectScreens({"ShopLayer"}, "neon kits");
    EXPECT_FALSE(visible("ShopBallsTab")) << "ball kits are sold in the chooser";
    press("ShopHomeButton");
    expectScreens({"HomeLayer"}, "shop home button");

    press("RankButton");
    // The leaderboard opens on a later frame than the tap, so one more frame runs before the
    // check.
    frames(1);
    expectScreens({"HomeLayer", "LeaderboardLayer"}, "home leaderboard button");
    press("LeaderboardCloseButton");
    expectScreens({"HomeLayer"}, "leaderboard close");

    press("PlayButton");
    expectScreens({"How2PlayLayer"}, "play");
    press("How2PlayPlayButton");
    expectScreens({}, "how-to-play play");
    press("PauseButton");
    expectScreens({"PauseLayer"}, "pause");
    press("ResumeButton");
    expectScreens({}, "resume");
    // Resume closed the pause screen, so it is opened again to try its second way out.
    press("PauseButton");
    press("PauseHomeButton");
    expectScreens({"HomeLayer"}, "pause home");

    press("PlayButton");
    press("How2PlayHomeButton");
    expectScreens({"HomeLayer"}, "how-to-play home");

    press("PlayButton");
    press("How2PlayPlayButton");
    untilGameOver();
    expectScreens({"GameOverLayer"}, "a fall");
    press("GameOverRankButton");
    frames(1);
    expectScreens({"GameOverLayer", "LeaderboardLayer"}, "game-over leaderboard button");
    press("LeaderboardCloseButton");
    press("GameOverCartButton");
    expectScreens({"GameOverLayer", "Card3DLayer"}, "game-over shop button");
    tap3d("ChooserBackButton");
    expectScreens({"HomeLayer"}, "chooser back from the game-over screen");

    press("PlayButton");
    // This run starts whether or not the how-to-play screen comes up again; the walk accepts both.
    if (visible("How2PlayLayer")) press("How2PlayPlayButton");
    untilGameOver();
    press("RetryButton");
    expectScreens({}, "retry");
    // Having no screen in front does not prove that a run is on, so the state is checked as well.
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    untilGameOver();
    press("GameOverHomeButton");
    expectScreens({"HomeLayer"}, "game-over home button");
}

}  // namespace
}  // namespace scenario
