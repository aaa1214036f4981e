#pragma once
/// The game-over screen: the run's score, the best score and a badge (with a fanfare) for a
/// new best. Retry starts the next run; Home goes back to the home screen; Share hands a line
/// with the score on (the clipboard on a desktop, with a toast saying so); the leaderboard and
/// rate buttons do what the home screen's do.

#include <string>

#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
class Text;
class Image;
class Button;
}  // namespace engine

namespace game {

class Toast;

class GameOverScript : public BaseLayer {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    engine::Text* scoreTxt = nullptr;
    engine::Text* bestScoreTxt = nullptr;
    bool isNewBestScore = false;
    engine::Image* newBestscoreImg = nullptr;
    engine::Button* rateBtn = nullptr;
    Toast* toast = nullptr;  ///< authored: says where a shared score went

    void start() override;

    void GameOver();
    void RetryGame();
    void Home();
    void RetryGameBtnOnclick();
    void HomeBtnOnclick();
    /// The shop button: opens the 3D ball-kit chooser.
    void CartBtnOnclick();
    void ShareBtnOnclick();

    /// "I scored 123 in Duo Hop".
    static std::string ShareText(int score);
    void RankBtnOnclick();
    void RateBtnOnclick();

private:
    void HideLayer();
    void CallRetryGame();
};

}  // namespace game
