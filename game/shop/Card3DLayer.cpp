#include "game/shop/Card3DLayer.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/shop/BallPanel.h"
#include "game/ui/GameOverScript.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"

namespace game {

void Card3DLayer::ShowCartSeting() {
    object().setActive(true);
    gameControllerObj->get<GameController>()->gamePlayObj->setActive(false);
    updateBonus();
    updateCurrentBall();
    // Kits can also be bought in the flat shop: the lock views are read again at each opening,
    // which also sets them in the frame the chooser first shows.
    for (BallPanel* panel : ballPanels) panel->checkUnlockBall();
    const engine::Vec3 own = object().position();
    object().setPosition({own.x, own.y, camera->position().z + CAMERA_DISTANCE});
    startAnimation();
}

void Card3DLayer::CloseCartLayer() {
    HideLayer();
    GameController& gc = *gameControllerObj->get<GameController>();
    gc.gamePlayObj->setActive(true);
    // Opened from the game-over screen, that screen is still up behind the chooser: going
    // home must not leave it over the home screen.
    if (gc.gameOverObj) gc.gameOverObj->get<GameOverScript>()->Home();
    gc.Home();
}

void Card3DLayer::Home() {
    HideLayer();
}

void Card3DLayer::HideLayer() {
    object().setActive(false);
}

void Card3DLayer::startAnimation() {
    // Shown at once: the layer "moves" to where it already is.
    object().setPosition(object().position());
}

void Card3DLayer::updateBonus() {
    bonus->text = std::to_string(ApplicationModel::bonusScore);
}

void Card3DLayer::updateCurrentBall() {
    for (BallPanel* panel : ballPanels) panel->updateCurrentBall();
}

void Card3DLayer::unChooseAll() {
    for (BallPanel* panel : ballPanels) panel->setUnChoose();
}

}  // namespace game
