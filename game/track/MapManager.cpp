/*
 * Each run starts by emptying both factories and refilling the type queues, and only then starting
 * the timers, since a tick takes a type from those queues. A tick on one side moves a type from
 * queue to cube factory, and the new cube may then receive a bonus that follows it. Types and
 * bonus chances come from the scene's one Random, so an added or reordered draw shifts the later
 * ones.
 */
#include "game/track/MapManager.h"

#include "game/model/ApplicationModel.h"
#include "game/track/MapBonus.h"
#include "game/track/MapBonusFactory.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "platform/core/Scene.h"
#include "platform/time/Random.h"

namespace game {

MapManager::MapManager() : mapLogicManager(std::make_unique<MapLogicManager>()) {}

void MapManager::awake() {
    mapLogicManager->setRandom(object().scene().service<engine::Random>());
}

void MapManager::RetryGame() {
    mapCubeFactory->resetAll();
    mapBonusFactory->resetAll();
    mapLogicManager->init();
    mapCubeFactory->setColorCubeByLevel(0);
    SpawnCubeRepeating();
}

void MapManager::SpawnCubeRepeating() {
    // Never run two sets of timers, which would double the spawn rate.
    cancelInvoke();
    invokeRepeating([this] { processLeft(); }, LEFT_FIRST_DELAY, SPAWN_PERIOD);
    invokeRepeating([this] { processRight(); }, RIGHT_FIRST_DELAY, SPAWN_PERIOD);
}

void MapManager::StopSpawnCubeRepeating() {
    cancelInvoke();
}

void MapManager::levelUp() {
    mapCubeFactory->setColorCubeByLevel(ApplicationModel::level);
}

void MapManager::processLeft() {
    // With 7 cubes the eighth is still placed; with 8 the tick ends before touching the queue, so
    // no type is lost.
    if (mapCubeFactory->getCountLeft() > DEFAULT_NUMBER_ITEM_ON_MAP - 1) return;
    const int type = mapLogicManager->getItemLeft();
    // One taken, one appended: the queue keeps its length and cannot run dry.
    mapLogicManager->createNewItemLeft();
    attachBonus(mapCubeFactory->createLeftMapCube(type));
}

void MapManager::processRight() {
    if (mapCubeFactory->getCountRight() > DEFAULT_NUMBER_ITEM_ON_MAP - 1) return;
    const int type = mapLogicManager->getItemRight();
    mapLogicManager->createNewItemRight();
    attachBonus(mapCubeFactory->createRightMapCube(type));
}

void MapManager::attachBonus(MapCube* cube) {
    if (!cube || !isCreateBonus()) return;
    if (MapBonus* bonus = mapBonusFactory->getFreeMapBonus()) bonus->setMapCube(cube);
}

bool MapManager::isCreateBonus() {
    // One of 1..9; 1 or 2 gives an item: a chance of 2 in 9.
    return object().scene().service<engine::Random>().range(1, 10) < 3;
}

}  // namespace game
