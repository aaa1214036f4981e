/*
 * Each frame, new touches go to GamePlayScript as hops and its fall check follows; a fall comes
 * back here through GameOver. Screen changes call the scripts on the linked objects in a set
 * order. Input passes only while ApplicationModel is in its playing state and gameStatus is true,
 * a flag that GamePlayScript writes too.
 */
#include "game/flow/GameController.h"

#include <vector>

#include "game/balls/CameraController.h"
#include "game/flow/GamePlayScript.h"
#include "game/model/ApplicationModel.h"
#include "game/model/DailyRun.h"
#include "game/services/SoundEffectsHelper.h"
#include "game/shop/Card3DLayer.h"
#include "game/ui/FadeInOutAnim.h"
#include "game/ui/GameOverScript.h"
#include "game/ui/GamePauseScript.h"
#include "game/ui/HomeScript.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/PointerRouter.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Random.h"

namespace game {

bool GameController::gameStatus = false;

namespace {
// The object must be linked and must carry a T, since the result of the lookup is dereferenced
// directly.
template <class T>
T& on(engine::SceneObject* obj) {
    return *obj->get<T>();
}
}  // namespace

void GameController::start() {
    object().get<SoundEffectsHelper>()->setSoundFlg();
    Home();
    // Keeps touches from reaching the balls until a run sets the flag again.
    gameStatus = false;
}

void GameController::update() {
    if (!ApplicationModel::isPlayingState()) return;
    const engine::PointerRouter& pointer = object().scene().service<engine::PointerRouter>();
    if (pointer.pointerOverLayer()) return;  // a button or a 3D menu took the touch
    if (!gameStatus) return;

    // The pipeline's touches, one per press: two clicks of the mouse within one frame are two.
    const std::vector<engine::PointerTouch>& touches = pointer.touches();
    touchCnt = static_cast<int>(touches.size());
    if (playOf_ != gamePlayObj) {  // components stay on their object for its whole life
        play_ = gamePlayObj->get<GamePlayScript>();
        playOf_ = gamePlayObj;
    }
    GamePlayScript& play = *play_;
    auto began = [&](int i) {
        return touches[static_cast<size_t>(i)].phase == engine::TouchPhase::Began;
    };
    auto left = [&](int i) { return isTouchLeft(touches[static_cast<size_t>(i)]); };

    // Only a touch in its Began phase hops, so a finger held down does not repeat the hop. With
    // one finger resting on the left and a new one landing on the right, began(1) alone is true
    // and just the right ball moves. Third and later touches are not looked at.
    if (touchCnt == 1) {
        if (began(0)) play.SwitchBallPosition(left(0));
    } else if (touchCnt >= 2) {
        const bool side0 = left(0);
        const bool side1 = left(1);
        if (began(0) && began(1)) {
            // Two fingers on the same half hop nothing.
            if (side0 != side1) {
                play.SwitchBallPosition(side0);
                play.SwitchBallPosition(side1);
            }
        } else if (began(0)) {
            play.SwitchBallPosition(side0);
        } else if (began(1)) {
            play.SwitchBallPosition(side1);
        }
    }
    // This call can end the run: GameOver then clears gameStatus, so the next frame returns before
    // reaching the touches.
    play.CheckBallPosition();
}

bool GameController::isTouchLeft(const engine::PointerTouch& touch) const {
    return touch.side == engine::ScreenSide::Left;
}

void GameController::Home() {
    object().get<FadeInOutAnim>()->startFadeInAnim();
    on<GamePlayScript>(gamePlayObj).Home();
    on<GamePauseScript>(gamePauseObj).Home();
    on<HomeScript>(homeObj).Home();
    on<Card3DLayer>(cartObj).Home();
}

void GameController::How2Play() {
    on<HomeScript>(homeObj).RetryGame();
    RetryGame();
}

void GameController::RetryGame() {
    // The reseed has to come before GamePlayScript's RetryGame below, which restarts the track.
    if (dailyRun) {
        engine::Random& random = object().scene().service<engine::Random>();
        random.reseed(dailyTrackSeed(random.seed()));
    }
    ++runsStarted;
    gameStatus = true;
    object().get<FadeInOutAnim>()->startFadeOutAnim();
    on<GameOverScript>(gameOverObj).RetryGame();
    on<HomeScript>(homeObj).RetryGame();
    on<GamePlayScript>(gamePlayObj).RetryGame();
    on<CameraController>(mainCamera).ResetPosition();
    ApplicationModel::SetState2Playing();
}

// Stops the scaled clock and the input, but does not itself change the ApplicationModel state.
// That is why OnFocusLost tests gameStatus as well: a second loss of focus finds it false and does
// not pause again.
void GameController::PauseGame() {
    gameStatus = false;
    object().scene().clock().setTimeScale(0.0f);
    object().get<FadeInOutAnim>()->startFadeInAnimImmidiate();
    on<GamePauseScript>(gamePauseObj).PauseGame();
}

void GameController::Pause2Play() {
    gameStatus = true;
    object().get<FadeInOutAnim>()->startFadeOutAnimImmidiate();
    object().scene().clock().setTimeScale(1.0f);
}

void GameController::Pause2Home() {
    // PauseGame left the scale at zero; without this the home screen and the next run would start
    // with time standing still.
    object().scene().clock().setTimeScale(1.0f);
    on<GamePlayScript>(gamePlayObj).Pause2Home();
    Home();
}

void GameController::GameOver() {
    gameStatus = false;
    ApplicationModel::SetState2GameOver();
    // GamePlayScript goes before GameOverScript because it saves the scores and sets
    // isNewBestScore on that script.
    on<GamePlayScript>(gamePlayObj).GameOver();
    on<GameOverScript>(gameOverObj).GameOver();
    object().get<FadeInOutAnim>()->startFadeInAnim();
}

void GameController::CartSetting() {
    on<Card3DLayer>(cartObj).ShowCartSeting();
    homeObj->setActive(false);
    object().get<FadeInOutAnim>()->startFadeOutAnim();
}

void GameController::OnFocusLost() {
    // Only a run that is being played can be paused; the pause screen already shows otherwise.
    if (ApplicationModel::isPlayingState() && gameStatus) PauseGame();
}

}  // namespace game
