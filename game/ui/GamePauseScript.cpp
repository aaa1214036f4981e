/*
 * Switches the pause layer on and off, and hides it before either button's choice goes to
 * GameController, so the controller's Pause2Play or Pause2Home runs with the layer already
 * inactive. PauseGame and Home touch only the layer.
 */
#include "game/ui/GamePauseScript.h"

#include "game/flow/GameController.h"
#include "platform/core/SceneObject.h"

namespace game {

void GamePauseScript::PauseGame() {
    ShowLayer();
}
void GamePauseScript::Home() {
    HideLayer();
}
void GamePauseScript::PlayBtnOnclick() {
    Pause2Play();
}
void GamePauseScript::HomeBtnOnclick() {
    Pause2Home();
}
void GamePauseScript::ShowLayer() {
    object().setActive(true);
}
void GamePauseScript::HideLayer() {
    object().setActive(false);
}

void GamePauseScript::Pause2Play() {
    HideLayer();
    gameControllerObj->get<GameController>()->Pause2Play();
}

void GamePauseScript::Pause2Home() {
    HideLayer();
    gameControllerObj->get<GameController>()->Pause2Home();
}

}  // namespace game
