#pragma once
/// The lane pattern generator: keeps, per side, a short queue of cube types (1..6, longer is
/// higher) chosen ahead of time. A new type is longer (3..5) whenever the other side's newest
/// type is a short one, and no side ever gets three equal types in a row. Not a scene object:
/// MapManager owns the only instance. It does not place cubes.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/track/ListQueue.h"
#include "game/track/TypeItem.h"

namespace engine {
class Random;
}

namespace game {

class MapLogicManager {
public:
    MapLogicManager();

    /// The run's random draws (its owner hands it its scene's); set before init().
    void setRandom(engine::Random& random) { random_ = &random; }

    /// New queues for a run: the same type-6 record heads both, followed by three drawn
    /// types each (left and right drawn alternately).
    void init();
    /// Takes the oldest type of a side. Requires a previous init().
    int getItemLeft();
    int getItemRight();
    /// Appends one freshly chosen type to a side's queue.
    void createNewItemLeft();
    void createNewItemRight();

    /// Upcoming types, oldest first; null until the first init().
    std::unique_ptr<ListQueue<TypeItem>> queueCubeLeft;
    std::unique_ptr<ListQueue<TypeItem>> queueCubeRight;
    int32_t lengOfMapCube;

private:
    bool isDifficult(int index) const;
    bool isNormal(int index) const;
    bool isEassy(int index) const;
    /// A type drawn from the half-open range [beginIndex, lastIndex), redrawn while it would
    /// be the third equal type in a row on `queue`.
    int draw(int beginIndex, int lastIndex);
    int createItemIndexCube(const ListQueue<TypeItem>& queue, int beginIndex, int lastIndex);
    int radomCubeWithoutAnIndex(int beginIndex, int lastIndex, int withoutIndex);
    void createNewItem(ListQueue<TypeItem>& own, const ListQueue<TypeItem>& other);
    /// Dequeues a side's oldest type; its record is kept for reuse once no queue holds it.
    int take(ListQueue<TypeItem>& queue);
    /// A cleared record: a kept one if any, so a spawn allocates nothing.
    std::shared_ptr<TypeItem> newItem();

    static constexpr int LONG_BEGIN = 3;   ///< first type offered after a short one
    static constexpr int SHORT_BEGIN = 1;  ///< first type offered otherwise
    static constexpr int TYPE_END = 6;     ///< excluded end of every draw: type 6 is never drawn
    static constexpr int32_t START_TYPE = 6;
    /// More than both queues ever hold at once.
    static constexpr size_t SPARE_ITEMS = 16;

    std::vector<std::shared_ptr<TypeItem>> spareItems_;
    engine::Random* random_ = nullptr;
};

}  // namespace game
