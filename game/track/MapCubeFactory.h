#pragma once
/// The pool of track cubes: hands out free cubes, places each as the next cube of its side
/// against that side's newest cube, counts a side's cubes and recolours the whole pool.
/// The pool itself is authored; no cube is created or deleted here.

#include <vector>

#include "game/nodes/GameNode.h"

namespace game {

class MapCube;

class MapCubeFactory : public BaseManager {
public:
    std::vector<MapCube*> mapCubes;  ///< authored pool, in search order; not owned

    /// Parks every cube and starts both sides again from the default placement.
    void resetAll();
    /// Places a free cube as the next cube of a side; null when the pool has none free.
    MapCube* createLeftMapCube(int type);
    MapCube* createRightMapCube(int type);
    int getCountLeft() const;
    int getCountRight() const;
    /// Colours every cube, parked ones included, so a reused cube shows the current level.
    void setColorCubeByLevel(int level);

private:
    MapCube* getFreeMapCube();
    int countOnMap(int side) const;

    MapCube* currentCubeLeft = nullptr;   ///< newest cube of the left side this run
    MapCube* currentCubeRight = nullptr;  ///< newest cube of the right side this run
};

}  // namespace game
