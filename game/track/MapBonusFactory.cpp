/*
 * Finds items by a linear scan; one that was handed out stays free until setMapCube attaches it,
 * so two calls in a row return the same item.
 */
#include "game/track/MapBonusFactory.h"

#include "game/track/MapBonus.h"

namespace game {

void MapBonusFactory::resetAll() {
    for (MapBonus* bonus : mapBonuses) bonus->destroy();
}

MapBonus* MapBonusFactory::getFreeMapBonus() {
    for (MapBonus* bonus : mapBonuses) {
        if (!bonus->isOnMap) {
            bonus->addBonusScore = false;
            return bonus;
        }
    }
    return nullptr;
}

}  // namespace game
