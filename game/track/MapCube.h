#pragma once
/// One lit cube of a track, a member of the cube pool. Placed against the newest cube of its
/// side (other sub-lane, starting 0.5 units before that cube ends, 10 units up), it sinks onto
/// the track at the balls' combined speed and parks itself at (0, 0, -10) once its centre is
/// 12 units behind the balls. It does not choose its type or when it is placed.

#include <cstdint>

#include "game/nodes/CollisionFactory.h"
#include "platform/core/Types.h"

namespace game {

class Ball3D;

class MapCube : public CollisionGameNode {
public:
    static constexpr int MAP_LEFT = 1;
    static constexpr int MAP_RIGHT = 2;

    static constexpr int TYPE_1 = 1;
    static constexpr int TYPE_2 = 2;
    static constexpr int TYPE_3 = 3;
    static constexpr int TYPE_4 = 4;
    static constexpr int TYPE_5 = 5;
    static constexpr int TYPE_6 = 6;

    /// Length along the track (z scale), world units, of a cube of type 1..6.
    static constexpr float Z_SCALE_1 = 5.0f;
    static constexpr float Z_SCALE_2 = 7.0f;
    static constexpr float Z_SCALE_3 = 9.0f;
    static constexpr float Z_SCALE_4 = 11.0f;
    static constexpr float Z_SCALE_5 = 13.0f;
    static constexpr float Z_SCALE_6 = 15.0f;

    /// Sub-lane centres: left track's left/right, right track's left/right.
    static constexpr float X_LL = -3.75f;
    static constexpr float X_LR = -1.5f;
    static constexpr float X_RL = 1.5f;
    static constexpr float X_RR = 3.75f;

    bool addScore = false;
    bool isOnMap = true;
    int32_t mapPos = 0;
    Ball3D* ballLeft = nullptr;   ///< authored
    Ball3D* ballRight = nullptr;  ///< authored

    void update() override;

    void setPlay(const MapCube& lastItem, int type);
    void setPlayDefaultLeft();
    void setPlayDefaultRight();
    void destroy();
    /// Colours this cube's own material instance; no-op without a mesh renderer.
    void setMaterialColor(engine::ColorF color);

    /// Counts the placements of this cube, so a rider can tell that the cube it was put on
    /// has been recycled even when the pool has already placed it again.
    uint32_t placementCount() const { return placementCount_; }

private:
    static constexpr float START_HEIGHT = 10.0f;
    static constexpr float WIDTH = 1.8f;
    static constexpr float HEIGHT = 0.5f;
    static constexpr float START_Z = 50.0f;      ///< centre of a side's first cube
    static constexpr float START_LENGTH = 9.0f;  ///< length of a side's first cube
    static constexpr float OVERLAP = 0.5f;
    static constexpr float RECYCLE_DISTANCE = 12.0f;

    float getXCurrentItem(const MapCube& lastItem) const;
    float getZCurrentItem(const MapCube& lastItem, int type) const;
    float getZScaleCurrentItem(int type) const;
    float getZCameraEnd() const;
    void place(engine::Vec3 position, float scaleZ, int32_t side);

    uint32_t placementCount_ = 0;
};

}  // namespace game
