#pragma once
/// The rules of a run: the one listener of contacts (a ball touching a new cube earns a point,
/// a ball passing through a bonus item earns a bonus point), the score texts, level-ups and
/// speed-ups, keeping the balls side by side, the fall check, and this layer's share of the
/// controller's screen changes.

#include "game/nodes/CollisionFactory.h"
#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
class Button;
class Text;
}  // namespace engine

namespace game {

class GamePlayScript : public BaseLayer, public CollisionListener, public TriggerListener {
public:
    ~GamePlayScript() override;

    engine::SceneObject* ballLeft = nullptr;
    engine::SceneObject* ballRight = nullptr;
    engine::SceneObject* mapManager = nullptr;
    engine::SceneObject* gameControllerObj = nullptr;
    engine::Button* scoreBtn = nullptr;
    engine::Text* bonusScoreTxt = nullptr;
    engine::SceneObject* pauseBtn = nullptr;

    /// Every this many points both balls speed up.
    static constexpr int SPEED_UP_EVERY = 30;

    void start() override;
    void update() override;

    void OnCollision(SceneObject& object1, SceneObject& object2) override;
    void OnTrigger(SceneObject& object1, SceneObject& object2) override;
    void OnCollisionBallMapCube(SceneObject& ball, SceneObject& mapCube);
    void OnTriggerBallMapBonus(SceneObject& ball, SceneObject& mapBonus);
    void SwitchBallPosition(bool isLeftBall);
    void CheckBallPosition();
    void AddScore(int addScore);
    void AddBonusScore(int bonusScore);
    void SetBonusScoreView(int bonusScore);

    void Home();
    void RetryGame();
    void GameOver();
    void Pause2Home();

    /// The pause control's handler: asks the controller to pause the run.
    void PauseBtnOnclick();

private:
    void Prepare2GameOver();
    void ResetScore();
    engine::Text* scoreText() const;
    bool registered_ = false;
};

}  // namespace game
