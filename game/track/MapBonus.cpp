#include "game/track/MapBonus.h"

#include "game/track/MapCube.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/time/FrameClock.h"

namespace game {

namespace {
const engine::Vec3 PARKING_POSITION{0.0f, 0.0f, -10.0f};
const engine::Vec3 RIDE_OFFSET{0.0f, 1.0f, 0.0f};
constexpr float SPIN_DEGREES_PER_SECOND = 45.0f;
}  // namespace

void MapBonus::start() {
    destroy();
}

void MapBonus::update() {
    if (!mapCube) return;
    // A cube recycled and placed again within one frame is on the map once more, but it is
    // no longer the cube this item was put on.
    if (!mapCube->isOnMap || mapCube->placementCount() != cubePlacement_) {
        destroy();
        return;
    }
    const float dt = object().scene().clock().deltaTime();
    object().rotateWorld(engine::Vec3(SPIN_DEGREES_PER_SECOND * dt));
    object().setPosition(mapCube->object().position() + RIDE_OFFSET);
}

void MapBonus::setMapCube(MapCube* cube) {
    isOnMap = true;
    mapCube = cube;
    cubePlacement_ = cube ? cube->placementCount() : 0;
}

void MapBonus::destroy() {
    isOnMap = false;
    object().setPosition(PARKING_POSITION);
    addBonusScore = true;
    mapCube = nullptr;
}

}  // namespace game
