#include "game/services/ServiceScreens.h"

#include "game/ui/LeaderboardLayer.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"

namespace game {

// The presenter captures `this`, so it is cleared here; left registered, a later request would
// call into a destroyed object.
ServiceScreens::~ServiceScreens() {
    if (auto* games = object().scene().services().find<engine::GamesServices>())
        games->setScreenPresenter({});
}

void ServiceScreens::awake() {
    object().scene().service<engine::GamesServices>().setScreenPresenter(
        [this](engine::ServiceScreen screen) {
            // `leaderboardObj` is read at request time, so it must be set by then, not by awake.
            if (screen == engine::ServiceScreen::Leaderboards)
                leaderboardObj->get<LeaderboardLayer>()->Show();
            else
                object().scene().service<engine::Device>().showToast(NO_ACHIEVEMENTS_TOAST);
        });
}

}  // namespace game
