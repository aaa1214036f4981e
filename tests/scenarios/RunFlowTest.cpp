#include "GameFixture.h"

#include "game/autoplay/AutoPlayer.h"
#include "game/balls/Ball3D.h"
#include "game/flow/ApplicationModel.h"
#include "game/flow/GameController.h"

namespace scenario {
namespace {

using game::ApplicationModel;

TEST_F(GameFixture, StartsOnTheHomeScreenWithTheOverlayUp) {
    boot();
    EXPECT_TRUE(visible("HomeLayer"));
    EXPECT_FALSE(visible("GameOverLayer"));
    EXPECT_FALSE(visible("PauseLayer"));
    EXPECT_FALSE(visible("ScoreButton"));
    EXPECT_FALSE(visible("PauseButton"));
    EXPECT_EQ(ApplicationModel::state(), game::GameStates::Start);
    EXPECT_FALSE(game::GameController::gameStatus);
}

TEST_F(GameFixture, AutoPlayerScoresThroughTouchesOnly) {
    boot();
    game::AutoPlayer player(game::AutoPlayer::Skill::Perfect, 3);
    for (int i = 0; i < 60 * 40; ++i) {
        player.beforeFrame(engine());
        engine().frame(kDt);
    }
    EXPECT_TRUE(ApplicationModel::isPlayingState()) << "fell with score " << ApplicationModel::score;
    EXPECT_GT(ApplicationModel::score, 20);
}

}  // namespace
}  // namespace scenario
