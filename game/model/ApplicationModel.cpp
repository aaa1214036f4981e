/*
 * Holds the state of play in statics and derives the level from the score as points come in.
 * addScore is the only path that recomputes the level, and it does so from the level already
 * reached, so score and level have to be reset together.
 */
#include "game/model/ApplicationModel.h"

#include "platform/core/Saturating.h"

namespace game {

int ApplicationModel::score = 0;
int ApplicationModel::bonusScore = 0;
int ApplicationModel::level = 0;
GameStates ApplicationModel::CurrentGameState = GameStates::Start;

bool ApplicationModel::addScore(int addScore) {
    score = engine::saturatingAdd(score, addScore);
    const int oldLevel = level;
    level = caculateLevel();
    return level > oldLevel;
}

void ApplicationModel::addBonus(int bonus) {
    bonusScore = engine::saturatingAdd(bonusScore, bonus);
}

// Level 0 with a score of 46 gives 1, and only the next call gives 2. Beyond that each 50 points
// add a level: 94 is still 2, 95 is 3.
int ApplicationModel::caculateLevel() {
    // The first two steps look one level ahead only; from level 2 the score decides directly.
    if (level == 0) return score > 15 ? 1 : 0;
    if (level == 1) return score > 45 ? 2 : 1;
    return (score - 45) / 50 + 2;
}

void ApplicationModel::SetState2Start() {
    CurrentGameState = GameStates::Start;
}
void ApplicationModel::SetState2Playing() {
    CurrentGameState = GameStates::Playing;
}
void ApplicationModel::SetState2GamePause() {
    CurrentGameState = GameStates::Pause;
}
void ApplicationModel::SetState2GameOver() {
    CurrentGameState = GameStates::GameOver;
}
bool ApplicationModel::isPlayingState() {
    return CurrentGameState == GameStates::Playing;
}
bool ApplicationModel::isGameOverState() {
    return CurrentGameState == GameStates::GameOver;
}

// Leaves bonusScore alone, unlike resetForNewScene.
void ApplicationModel::RetryGame() {
    score = 0;
    SetState2Start();
    // Left at 2 or more, the level would never drop below 2: a score of 0 gives -45 / 50 + 2 = 2.
    level = 0;
}

void ApplicationModel::resetForNewScene() {
    score = 0;
    bonusScore = 0;
    level = 0;
    CurrentGameState = GameStates::Start;
}

}  // namespace game
