#pragma once
/// Grows the two tracks during a run: two repeating timers (left first after 1.0 s, right after
/// 1.5 s, then every 0.2 s of game time) each place their side's next cube, of the type the
/// pattern generator chooses, until the side has 8 cubes on the map; about 2 cubes in 9 also
/// get a bonus item. Restarts the track for a run and recolours it on level-up.

#include <memory>

#include "game/nodes/GameNode.h"
#include "game/track/MapLogicManager.h"

namespace game {

class MapCube;
class MapCubeFactory;
class MapBonusFactory;

class MapManager : public BaseManager {
public:
    MapManager();
    void awake() override;

    MapCubeFactory* mapCubeFactory = nullptr;    ///< authored
    MapBonusFactory* mapBonusFactory = nullptr;  ///< authored

    /// Empty track, new type queues, level-0 colour, spawn timers running.
    void RetryGame();
    void SpawnCubeRepeating();
    /// Cancels both timers; cubes already placed stay and keep running.
    void StopSpawnCubeRepeating();
    /// Recolours the whole pool for ApplicationModel::level.
    void levelUp();

private:
    static constexpr int DEFAULT_NUMBER_ITEM_ON_MAP = 8;
    static constexpr float LEFT_FIRST_DELAY = 1.0f;   ///< seconds of game time
    static constexpr float RIGHT_FIRST_DELAY = 1.5f;  ///< seconds of game time
    static constexpr float SPAWN_PERIOD = 0.2f;       ///< seconds of game time

    void processLeft();
    void processRight();
    bool isCreateBonus();
    void attachBonus(MapCube* cube);

    std::unique_ptr<MapLogicManager> mapLogicManager;
};

}  // namespace game
