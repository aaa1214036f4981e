#pragma once
/// One bonus item of the bonus pool. While attached it rides one unit above its cube and
/// spins 45°/s about each world axis; it parks itself at (0, 0, -10) when its cube has been
/// recycled. Collecting it is the gameplay layer's business.

#include <cstdint>

#include "game/nodes/CollisionFactory.h"

namespace game {

class MapCube;

class MapBonus : public TriggerGameNode {
public:
    bool isOnMap = false;
    /// True while the item cannot be collected (collected, or parked); cleared on hand-out.
    bool addBonusScore = false;

    void start() override;
    void update() override;

    void setMapCube(MapCube* mapCube);
    void destroy();

protected:
    MapCube* mapCube = nullptr;  ///< the cube ridden on; null while free

private:
    uint32_t cubePlacement_ = 0;  ///< the cube's placement the item was attached to
};

}  // namespace game
