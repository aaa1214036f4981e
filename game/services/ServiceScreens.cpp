/*
 * Hands the games service a callback in awake and replaces it with an empty one in the destructor,
 * because the callback captures this object and must not outlive it.
 */
#include "game/services/ServiceScreens.h"

#include "game/ui/LeaderboardLayer.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"

namespace game {

ServiceScreens::~ServiceScreens() {
    if (engine::Engine::hasCurrent()) engine::Engine::current().games().setScreenPresenter({});
}

void ServiceScreens::awake() {
    engine::Engine::current().games().setScreenPresenter([this](engine::ServiceScreen screen) {
        if (screen == engine::ServiceScreen::Leaderboards)
            leaderboardObj->get<LeaderboardLayer>()->Show();
        else
            engine::Engine::current().device().showToast(NO_ACHIEVEMENTS_TOAST);
    });
}

}  // namespace game
