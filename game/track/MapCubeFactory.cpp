/*
 * Builds each side as a chain: the newest cube is remembered and serves as the reference for
 * placing the next one. Both sides draw from the same pool, and isOnMap on the cubes is the sole
 * record of what is in use, so counts and free cubes are found by scanning. resetAll() must come
 * before a new run, or the chains would continue from old cubes.
 */
#include "game/track/MapCubeFactory.h"

#include "game/shop/NeonKit.h"
#include "game/track/MapCube.h"

namespace game {

void MapCubeFactory::resetAll() {
    for (MapCube* cube : mapCubes) cube->destroy();
    // With no newest cube, the next creation on this side uses the default placement.
    currentCubeLeft = nullptr;
    currentCubeRight = nullptr;
}

MapCube* MapCubeFactory::getFreeMapCube() {
    for (MapCube* cube : mapCubes) {
        if (!cube->isOnMap) {
            cube->addScore = false;
            return cube;
        }
    }
    return nullptr;
}

MapCube* MapCubeFactory::createLeftMapCube(int type) {
    const bool first = currentCubeLeft == nullptr;
    MapCube* cube = getFreeMapCube();
    // An exhausted pool leaves the newest cube unchanged, so a later call continues the same
    // chain.
    if (!cube) return nullptr;
    if (first) {
        // The first cube of a side has a fixed length, so the requested type has no effect here.
        cube->setPlayDefaultLeft();
    } else {
        cube->setPlay(*currentCubeLeft, type);
    }
    currentCubeLeft = cube;
    return cube;
}

MapCube* MapCubeFactory::createRightMapCube(int type) {
    const bool first = currentCubeRight == nullptr;
    MapCube* cube = getFreeMapCube();
    if (!cube) return nullptr;
    if (first) {
        cube->setPlayDefaultRight();
    } else {
        cube->setPlay(*currentCubeRight, type);
    }
    currentCubeRight = cube;
    return cube;
}

int MapCubeFactory::countOnMap(int side) const {
    int count = 0;
    for (const MapCube* cube : mapCubes)
        if (cube->isOnMap && cube->mapPos == side) ++count;
    return count;
}

int MapCubeFactory::getCountLeft() const {
    return countOnMap(MapCube::MAP_LEFT);
}

int MapCubeFactory::getCountRight() const {
    return countOnMap(MapCube::MAP_RIGHT);
}

void MapCubeFactory::setColorCubeByLevel(int level) {
    const engine::ColorF color = NeonKit::GetColorByLevel(level);
    for (MapCube* cube : mapCubes) cube->setMaterialColor(color);
}

}  // namespace game
