/*
 * Shows the finished run's result when GameOver() is called and passes button presses on to the
 * controller and the service helpers. The score comes from ApplicationModel and the best from the
 * stored preferences, both read at that moment, so they must be up to date by then. The layer
 * hides itself at start and again on RetryGame() or Home().
 */
#include "game/ui/GameOverScript.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/services/AchievementsAndLeaderBoadController.h"
#include "game/services/CommonHelper.h"
#include "game/services/SoundEffectsHelper.h"
#include "game/ui/Toast.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace game {

void GameOverScript::start() {
    HideLayer();
}

void GameOverScript::GameOver() {
    object().setActive(true);
    scoreTxt->setText(std::to_string(ApplicationModel::score));
    bestScoreTxt->setText(std::to_string(SharedPreferences::LoadBestScore()));
    // The flag is only read here, never cleared, so it has to be set for each run before
    // GameOver() is called.
    newBestscoreImg->object().setActive(isNewBestScore);
    if (isNewBestScore) gameControllerObj->get<SoundEffectsHelper>()->MakeHighScoreSound();
}

void GameOverScript::RetryGame() {
    HideLayer();
}
void GameOverScript::Home() {
    HideLayer();
}
void GameOverScript::HideLayer() {
    object().setActive(false);
}
void GameOverScript::RetryGameBtnOnclick() {
    CallRetryGame();
}
// Leaves the layer visible, unlike HomeBtnOnclick(); hiding it is the job of RetryGame().
void GameOverScript::CallRetryGame() {
    gameControllerObj->get<GameController>()->RetryGame();
}

void GameOverScript::HomeBtnOnclick() {
    HideLayer();
    gameControllerObj->get<GameController>()->Home();
}

std::string GameOverScript::ShareText(int score) {
    return "I scored " + std::to_string(score) + " in " + Constants::GAME_TITLE;
}

// The share goes out before the toast is checked, so a screen without a toast still shares and
// merely stays silent about the outcome.
void GameOverScript::ShareBtnOnclick() {
    const engine::ShareResult result =
        object().scene().service<engine::Device>().shareText(ShareText(ApplicationModel::score));
    // A share sheet shows itself; the clipboard needs telling.
    if (!toast) return;
    if (result == engine::ShareResult::Clipboard)
        toast->Show("Score copied to the clipboard");
    else if (result == engine::ShareResult::Failed)
        toast->Show("The score could not be shared");
}

void GameOverScript::RankBtnOnclick() {
    AchievementsAndLeaderBoadController::ShowLeaderboardsUI();
}

void GameOverScript::RateBtnOnclick() {
    gameControllerObj->get<CommonHelper>()->Rate();
}

void GameOverScript::CartBtnOnclick() {
    gameControllerObj->get<GameController>()->CartSetting();
}

}  // namespace game
