/*
 * Shows the instructions before a run, and counts a visit when either button leaves them, which is
 * what lets the home screen stop offering them; Home() hides the layer without counting.
 */
#include "game/ui/How2PlayScript.h"

#include "game/flow/GameController.h"
#include "game/persistence/SharedPreferences.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"

namespace game {

void How2PlayScript::How2Play() {
    if (keysLine) keysLine->setActive(object().scene().service<engine::Device>().hasKeyboard());
    object().setActive(true);
}

void How2PlayScript::Home() {
    HideLayer();
}

void How2PlayScript::HideLayer() {
    object().setActive(false);
}

void How2PlayScript::HomeBtnClick() {
    SharedPreferences::CountUpHow2Play();
    HideLayer();
    gameControllerObj->get<GameController>()->Home();
}

void How2PlayScript::PlayBtnClick() {
    SharedPreferences::CountUpHow2Play();
    HideLayer();
    // The controller's dailyRun is left untouched, so a Daily choice survives this screen.
    gameControllerObj->get<GameController>()->RetryGame();
}

}  // namespace game
