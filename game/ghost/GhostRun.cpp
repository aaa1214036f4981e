#include "game/ghost/GhostRun.h"

#include "game/ghost/Ghost.h"
#include "game/model/ApplicationModel.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/time/FrameClock.h"

namespace game {

void GhostRun::update() {
    ghost_.frame(ApplicationModel::state(), object().scene().clock().time(),
                 ApplicationModel::score);
}

}  // namespace game
