/*
 * Contacts arrive through CollisionFactory, are sorted by tag and end in AddScore or
 * AddBonusScore, which update ApplicationModel first and then the texts. Hops and the fall check
 * are called by GameController; a fall goes back to it, and its GameOver in turn calls this
 * layer's GameOver. Home, RetryGame and GameOver switch the buttons, balls and track together, so
 * a change to one usually needs a matching change in the others.
 */
#include "game/flow/GamePlayScript.h"

#include <algorithm>
#include <string>

#include "game/balls/Ball3D.h"
#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/services/Haptics.h"
#include "game/services/SoundEffectsHelper.h"
#include "game/track/MapBonus.h"
#include "game/track/MapCube.h"
#include "game/track/MapManager.h"
#include "game/ui/GameOverScript.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace game {

// The factory is handed this object's address, so it must be withdrawn before the object goes. An
// instance whose start never ran was not registered and skips this.
GamePlayScript::~GamePlayScript() {
    if (registered_) {
        CollisionFactory::unregisterCollision(this);
        CollisionFactory::unregisterTrigger(this);
    }
}

void GamePlayScript::start() {
    CollisionFactory::registerCollision(this);
    CollisionFactory::registerTrigger(this);
    registered_ = true;
    pauseBtn->setActive(false);
}

// Only the depth is changed; x and y are kept, so a hop in progress carries on. With the left ball
// at z 10.0 and the right at 10.2, the left is moved to 10.2 and the right is left alone.
void GamePlayScript::update() {
    if (!ApplicationModel::isPlayingState()) return;
    const Vec3 l = ballLeft->position();
    const Vec3 r = ballRight->position();
    if (l.z == r.z) return;
    // The ball behind is brought forward to the one ahead.
    const float z = std::max(l.z, r.z);
    if (l.z < z) ballLeft->setPosition(Vec3(l.x, l.y, z));
    if (r.z < z) ballRight->setPosition(Vec3(r.x, r.y, z));
}

// The ball may be either of the two objects, so both orders are tested and the handler receives
// the ball first. Pairs with other tags are ignored, as are contacts outside the playing state.
void GamePlayScript::OnCollision(SceneObject& object1, SceneObject& object2) {
    const std::string& tag1 = object1.tag();
    const std::string& tag2 = object2.tag();
    if (!ApplicationModel::isPlayingState()) return;
    if (tag1 == Constants::TAG_BALL && tag2 == Constants::TAG_CUBE_ITEM) {
        OnCollisionBallMapCube(object1, object2);
        return;
    }
    if (tag2 == Constants::TAG_BALL && tag1 == Constants::TAG_CUBE_ITEM)
        OnCollisionBallMapCube(object2, object1);
}

void GamePlayScript::OnTrigger(SceneObject& object1, SceneObject& object2) {
    const std::string& tag1 = object1.tag();
    const std::string& tag2 = object2.tag();
    if (!ApplicationModel::isPlayingState()) return;
    if (tag1 == Constants::TAG_BALL && tag2 == Constants::TAG_BONUS) {
        OnTriggerBallMapBonus(object1, object2);
        return;
    }
    if (tag2 == Constants::TAG_BALL && tag1 == Constants::TAG_BONUS)
        OnTriggerBallMapBonus(object2, object1);
}

void GamePlayScript::OnCollisionBallMapCube(SceneObject& /*ball*/, SceneObject& mapCube) {
    MapCube* cube = mapCube.get<MapCube>();
    if (cube->addScore) return;  // a cube pays once, to whichever ball touches it first
    AddScore(1);
    cube->addScore = true;
}

// The flag is checked before paying, so a second contact with the same item, say from the other
// ball, adds nothing even if it arrives after destroy was called.
void GamePlayScript::OnTriggerBallMapBonus(SceneObject& /*ball*/, SceneObject& mapBonus) {
    MapBonus* bonus = mapBonus.get<MapBonus>();
    if (bonus->addBonusScore) return;
    AddBonusScore(1);
    bonus->addBonusScore = true;
    bonus->destroy();
}

// The model reports through its return value whether this point raises the level.
void GamePlayScript::AddScore(int addScore) {
    if (ApplicationModel::addScore(addScore)) {
        mapManager->get<MapManager>()->levelUp();
        gameControllerObj->get<SoundEffectsHelper>()->MakeLevelUpSound();
    }
    scoreText()->setText(std::to_string(ApplicationModel::score));
    // True at 30, 60, 90 and so on. The test needs the score to land exactly on a multiple, which
    // holds because cubes pay one point at a time; a step of 2 from 29 would pass over 30.
    if (ApplicationModel::score % SPEED_UP_EVERY == 0) {
        ballLeft->get<BallLeft3D>()->speedUp();
        ballRight->get<BallRight3D>()->speedUp();
    }
}

void GamePlayScript::AddBonusScore(int bonusScore) {
    gameControllerObj->get<SoundEffectsHelper>()->MakeBallBonusIconSound();
    ApplicationModel::addBonus(bonusScore);
    SetBonusScoreView(ApplicationModel::bonusScore);
}

void GamePlayScript::SetBonusScoreView(int /*bonusScore*/) {
    // Reads the model's total, so the model has to be updated before this is called, as
    // AddBonusScore does.
    bonusScoreTxt->setText(std::to_string(ApplicationModel::bonusScore));
}

void GamePlayScript::SwitchBallPosition(bool isLeftBall) {
    if (isLeftBall)
        ballLeft->get<BallLeft3D>()->SwitchPosition();
    else
        ballRight->get<BallRight3D>()->SwitchPosition();
}

// A ball starts a run at height 0.7, so a height below zero means it has dropped off the track.
// Either ball is enough to end the run, and exactly zero does not count.
void GamePlayScript::CheckBallPosition() {
    if (ballLeft->position().y < 0.0f || ballRight->position().y < 0.0f) Prepare2GameOver();
}

// The last call leads back into this class: the controller's GameOver calls GamePlayScript's
// GameOver, which also stops the spawning and clears gameStatus. The fall check is therefore not
// reached again on the next frame.
void GamePlayScript::Prepare2GameOver() {
    gameControllerObj->get<SoundEffectsHelper>()->MakeBallNeonBarSound();
    Haptics::MakeFallBuzz(object().scene().service<engine::Device>());
    mapManager->get<MapManager>()->StopSpawnCubeRepeating();
    gameControllerObj->get<GameController>()->GameOver();
}

void GamePlayScript::ResetScore() {
    scoreBtn->object().setActive(true);
    scoreText()->setText("0");
    bonusScoreTxt->setText(std::to_string(ApplicationModel::bonusScore));
}

engine::Text* GamePlayScript::scoreText() const {
    return scoreBtn->object().getInChildren<engine::Text>();
}

void GamePlayScript::Home() {
    pauseBtn->setActive(false);
    ballLeft->get<Ball3D>()->StopRun();
    ballRight->get<Ball3D>()->StopRun();
    // Loaded before ResetScore, which writes this value into the bonus text.
    ApplicationModel::bonusScore = SharedPreferences::LoadBonusScore();
    ResetScore();
    // ResetScore switches the score button on, so hiding it has to come afterwards.
    scoreBtn->object().setActive(false);
    pauseBtn->setActive(false);
}

void GamePlayScript::RetryGame() {
    GameController::gameStatus = true;
    pauseBtn->setActive(true);
    // The model is reset before the texts, because ResetScore reads the bonus total from it.
    ApplicationModel::RetryGame();
    ResetScore();
    ballLeft->get<BallLeft3D>()->RetryGame();
    ballRight->get<BallRight3D>()->RetryGame();
    mapManager->get<MapManager>()->RetryGame();
}

void GamePlayScript::GameOver() {
    pauseBtn->setActive(false);
    GameController::gameStatus = false;
    SharedPreferences::SaveBonusScore(ApplicationModel::bonusScore);
    // Tells whether this score is a new best; the result must reach GameOverScript before the
    // controller calls that script's GameOver.
    const bool newBest = SharedPreferences::SaveBestScore(ApplicationModel::score);
    gameControllerObj->get<GameController>()->gameOverObj->get<GameOverScript>()->isNewBestScore =
        newBest;
    scoreBtn->object().setActive(false);
    mapManager->get<MapManager>()->StopSpawnCubeRepeating();
    ballLeft->get<Ball3D>()->StopRun();
    ballRight->get<Ball3D>()->StopRun();
}

// Stops only the spawning; the balls are stopped by Home, which the controller calls right after.
void GamePlayScript::Pause2Home() {
    mapManager->get<MapManager>()->StopSpawnCubeRepeating();
}

void GamePlayScript::PauseBtnOnclick() {
    gameControllerObj->get<GameController>()->PauseGame();
}

}  // namespace game
