#pragma once
/// The entry point of the game. Turns touches on the two halves of the screen into hops while a
/// run is active, asks the gameplay layer to check for a fallen ball, and performs the screen
/// changes of the flow (home, how to play, retry, pause, game over, the chooser) as fixed
/// sequences of calls. The shops switch between themselves: the 3D chooser (Card3DLayer) hides
/// the gameplay layer while it is open, and its neon button swaps it for the flat shop.

#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
struct PointerTouch;
}  // namespace engine

namespace game {

class GamePlayScript;

class GameController : public BaseLayer {
public:
    engine::SceneObject* homeObj = nullptr;
    engine::SceneObject* gamePlayObj = nullptr;
    engine::SceneObject* gamePauseObj = nullptr;
    engine::SceneObject* gameOverObj = nullptr;
    engine::SceneObject* cartObj = nullptr;
    engine::SceneObject* mainCamera = nullptr;
    int touchCnt = 0;
    /// The run started (or to be started) is the daily run: its track is the day's.
    bool dailyRun = false;
    /// Runs started since launch (a driver tells a new run by it).
    int runsStarted = 0;

    /// The input flag: touches and the fall check are processed only while it is true.
    static bool gameStatus;

    void start() override;
    void update() override;

    static void UpdatePlayStatus(bool stt) { gameStatus = stt; }
    void Home();
    void How2Play();
    /// Starts a run; the daily run's track is drawn again from the day's seed first.
    void RetryGame();
    void PauseGame();
    void Pause2Play();
    void Pause2Home();
    void GameOver();
    void CartSetting();

    /// The app lost focus: a run in progress is paused as if the pause control were pressed.
    void OnFocusLost();

private:
    /// The pointer pipeline tells the half (engine::sideOf: the middle line counts as left).
    bool isTouchLeft(const engine::PointerTouch& touch) const;

    /// gamePlayObj's script, looked up once for that object.
    const engine::SceneObject* playOf_ = nullptr;
    GamePlayScript* play_ = nullptr;
};

}  // namespace game
