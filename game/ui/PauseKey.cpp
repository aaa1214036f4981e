/*
 * Turns a press of the pause key into a call of the pause screen's or the gameplay layer's own
 * click handler.
 */
#include "game/ui/PauseKey.h"

#include "game/flow/GameController.h"
#include "game/flow/GamePlayScript.h"
#include "game/model/ApplicationModel.h"
#include "game/ui/GamePauseScript.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"

namespace game {

void PauseKey::update() {
    if (!object().scene().service<engine::Input>().getKeyDown(engine::Key::Pause)) return;
    // Checked first and left with a return, so one press cannot resume the run and pause it again
    // within the same update.
    if (gamePause->object().activeInHierarchy()) {
        gamePause->PlayBtnOnclick();
        return;
    }
    // Only where the pause control shows and a run is going on.
    const engine::SceneObject* control = gamePlay->pauseBtn;
    if (control && control->activeInHierarchy() && GameController::gameStatus &&
        ApplicationModel::isPlayingState())
        gamePlay->PauseBtnOnclick();
}

}  // namespace game
