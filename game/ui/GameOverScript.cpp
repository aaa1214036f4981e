#include "game/ui/GameOverScript.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "game/services/SoundEffectsHelper.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace game {

void GameOverScript::start() {
    HideLayer();
}

void GameOverScript::GameOver() {
    object().setActive(true);
    scoreTxt->setText(std::to_string(ApplicationModel::score));
    bestScoreTxt->setText(std::to_string(SharedPreferences::LoadBestScore()));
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
void GameOverScript::CallRetryGame() {
    gameControllerObj->get<GameController>()->RetryGame();
}

void GameOverScript::HomeBtnOnclick() {
    HideLayer();
    gameControllerObj->get<GameController>()->Home();
}

}  // namespace game
