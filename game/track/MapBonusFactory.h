#pragma once
/// The pool of bonus items: parks them all for a new run and hands out free ones in pool
/// order. The pool itself is authored; no item is created or deleted here.

#include <vector>

#include "game/nodes/GameNode.h"

namespace game {

class MapBonus;

class MapBonusFactory : public BaseManager {
public:
    std::vector<MapBonus*> mapBonuses;  ///< authored pool, in search order; not owned

    void resetAll();
    /// The first free item, made collectable again; null when every item is attached.
    MapBonus* getFreeMapBonus();
};

}  // namespace game
