#include "game/ghost/GhostRun.h"

#include "game/flow/GameController.h"
#include "game/ghost/Ghost.h"
#include "game/model/ApplicationModel.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/time/FrameClock.h"

namespace game {

void GhostRun::update() {
    // The daily track is another track: the ghost neither races it nor keeps it.
    const auto* controller = object().get<GameController>();
    const bool daily = controller && controller->dailyRun;
    ghost_.frame(ApplicationModel::state(), object().scene().clock().time(),
                 ApplicationModel::score, daily);
}

}  // namespace game
