#pragma once
/// The game-over screen: the run's score, the best score and a badge (with a fanfare) for a
/// new best. Retry starts the next run; Home goes back to the home screen.

#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
class Text;
class Image;
class Button;
}  // namespace engine

namespace game {

class GameOverScript : public BaseLayer {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    engine::Text* scoreTxt = nullptr;
    engine::Text* bestScoreTxt = nullptr;
    bool isNewBestScore = false;
    engine::Image* newBestscoreImg = nullptr;
    engine::Button* rateBtn = nullptr;

    void start() override;

    void GameOver();
    void RetryGame();
    void Home();
    void RetryGameBtnOnclick();
    void HomeBtnOnclick();

private:
    void HideLayer();
    void CallRetryGame();
};

}  // namespace game
