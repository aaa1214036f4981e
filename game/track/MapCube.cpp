/*
 * Takes a pooled cube through one use on the track. A setPlay call works out position and length,
 * from the side's previous cube or from fixed defaults, and place() commits them; update() then
 * lowers the cube to y = 0 and calls destroy() to park it. Both ball pointers must be set before
 * update() runs on a cube that is on the map, since the fall speed and the recycling limit read
 * them.
 */
#include "game/track/MapCube.h"

#include "game/balls/Ball3D.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"
#include "platform/time/FrameClock.h"

namespace game {

namespace {
const engine::Vec3 PARKING_POSITION{0.0f, 0.0f, -10.0f};
}

void MapCube::update() {
    if (!isOnMap) return;
    engine::Vec3 pos = object().position();
    if (pos.y > 0.0f) {
        const float dt = object().scene().clock().deltaTime();
        const float speedLeft = ballLeft->getSpeed();
        const float speedRight = ballRight->getSpeed();
        // Drops by dt × (sum of the run speeds); may overshoot below 0 for one frame.
        pos.y = pos.y + dt * ((speedLeft + speedRight) * -0.5f * 2.0f);
        object().setPosition(pos);
    } else if (pos.y != 0.0f) {
        // Removes the overshoot of the last fall step. Once y is exactly 0, neither branch runs
        // and the position is no longer written.
        pos.y = 0.0f;
        object().setPosition(pos);
    }
    // Checked while the cube is still falling too, so a cube that is passed early is recycled as
    // well.
    if (pos.z < getZCameraEnd()) destroy();
}

void MapCube::setPlay(const MapCube& lastItem, int type) {
    // The side is inherited from the previous cube, so a chain stays on the side its default
    // placement chose.
    place({getXCurrentItem(lastItem), START_HEIGHT, getZCurrentItem(lastItem, type)},
          getZScaleCurrentItem(type), lastItem.mapPos);
}

void MapCube::setPlayDefaultLeft() {
    place({X_LL, START_HEIGHT, START_Z}, START_LENGTH, MAP_LEFT);
}

void MapCube::setPlayDefaultRight() {
    place({X_RR, START_HEIGHT, START_Z}, START_LENGTH, MAP_RIGHT);
}

void MapCube::place(engine::Vec3 position, float scaleZ, int32_t side) {
    object().setPosition(position);
    object().setLocalScale({WIDTH, HEIGHT, scaleZ});
    isOnMap = true;
    mapPos = side;
    // MapBonus compares this count with the one it stored, to notice a cube that was parked and
    // placed again between two of its updates.
    ++placementCount_;
}

// Leaves mapPos and the scale as they were; a parked cube is kept out of the side counts by
// isOnMap.
void MapCube::destroy() {
    object().setPosition(PARKING_POSITION);
    addScore = false;
    isOnMap = false;
}

void MapCube::setMaterialColor(engine::ColorF color) {
    if (auto* renderer = object().get<engine::MeshRenderer>()) renderer->material().color = color;
}

// Swaps to the other sub-lane of the same track, for example -3.75 to -1.5. The exact comparisons
// work because x was set from these same constants; an x that matches none gives 0.
float MapCube::getXCurrentItem(const MapCube& lastItem) const {
    const float x = lastItem.object().position().x;
    if (x == X_LL) return X_LR;
    if (x == X_LR) return X_LL;
    if (x == X_RL) return X_RR;
    if (x == X_RR) return X_RL;
    return 0.0f;
}

// Example: the previous cube has centre 50 and length 9, so it ends at 54.5. A type 2 cube of
// length 7 gets centre 54.5 + 3.5 - 0.5 = 57.5 and starts at 54.
float MapCube::getZCurrentItem(const MapCube& lastItem, int type) const {
    const float lastEnd = lastItem.object().localScale().z * 0.5f + lastItem.object().position().z;
    return lastEnd + getZScaleCurrentItem(type) / 2.0f - OVERLAP;
}

float MapCube::getZScaleCurrentItem(int type) const {
    switch (type) {
        case TYPE_1:
            return Z_SCALE_1;
        case TYPE_2:
            return Z_SCALE_2;
        case TYPE_3:
            return Z_SCALE_3;
        case TYPE_4:
            return Z_SCALE_4;
        case TYPE_5:
            return Z_SCALE_5;
        case TYPE_6:
            return Z_SCALE_6;
        default:
            return 0.0f;
    }
}

// With the balls at z 20 and 22 the mean is 21, so a cube is parked once its centre is below 9.
float MapCube::getZCameraEnd() const {
    const float meanZ = (ballLeft->object().position().z + ballRight->object().position().z) * 0.5f;
    return meanZ - RECYCLE_DISTANCE;
}

}  // namespace game
