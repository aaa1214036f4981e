/*
 * Plans the cube types of the two tracks ahead of use, with one FIFO queue per side. Each new type
 * is drawn at random under two limits: it depends on whether the other side's newest type is
 * short, and it may not repeat a third time in a row on its own side. Taken records go to a spare
 * list for reuse. init must run before items are taken or created, and a random source must be set
 * before it.
 */
#include "game/track/MapLogicManager.h"

#include <stdexcept>

#include "platform/time/Random.h"

namespace game {

int MapLogicManager::draw(int beginIndex, int lastIndex) {
    if (!random_) throw std::logic_error("MapLogicManager: no random source set");
    return random_->range(beginIndex, lastIndex);
}

MapLogicManager::MapLogicManager() : lengOfMapCube(6) {
    spareItems_.reserve(SPARE_ITEMS);
}

void MapLogicManager::init() {
    queueCubeLeft = std::make_unique<ListQueue<TypeItem>>();
    queueCubeRight = std::make_unique<ListQueue<TypeItem>>();
    auto first = newItem();
    first->type = START_TYPE;
    queueCubeLeft->Enqueue(first);
    queueCubeRight->Enqueue(first);
    // Left goes first in each round, so the right item answers the left one just added. Each queue
    // ends with four records.
    for (int i = 0; i < 3; ++i) {
        createNewItemLeft();
        createNewItemRight();
    }
}

// Taking does not refill the queue; once it is empty, Dequeue throws std::out_of_range.
int MapLogicManager::getItemLeft() {
    return take(*queueCubeLeft);
}

int MapLogicManager::getItemRight() {
    return take(*queueCubeRight);
}

int MapLogicManager::take(ListQueue<TypeItem>& queue) {
    std::shared_ptr<TypeItem> item = queue.Dequeue();
    const int type = item->type;
    // The first record of a run heads both queues: it is kept only when the second side takes it.
    if (item.use_count() == 1 && spareItems_.size() < spareItems_.capacity())
        spareItems_.push_back(std::move(item));
    return type;
}

std::shared_ptr<TypeItem> MapLogicManager::newItem() {
    if (spareItems_.empty()) return std::make_shared<TypeItem>();
    std::shared_ptr<TypeItem> item = std::move(spareItems_.back());
    spareItems_.pop_back();
    *item = TypeItem{};
    return item;
}

void MapLogicManager::createNewItemLeft() {
    createNewItem(*queueCubeLeft, *queueCubeRight);
}

void MapLogicManager::createNewItemRight() {
    createNewItem(*queueCubeRight, *queueCubeLeft);
}

void MapLogicManager::createNewItem(ListQueue<TypeItem>& own, const ListQueue<TypeItem>& other) {
    // Looks at the other side's tail: with six types, a 1 or 2 there makes this side draw from
    // LONG_BEGIN.
    const bool afterShort = other.Count() > 0 && isDifficult(other[other.Count() - 1]->type);
    auto item = newItem();
    item->type = createItemIndexCube(own, afterShort ? LONG_BEGIN : SHORT_BEGIN, TYPE_END);
    own.Enqueue(std::move(item));
}

// Integer thirds split six types into 1-2, 3-4 and 5-6.
bool MapLogicManager::isDifficult(int index) const {
    return index <= lengOfMapCube / 3;
}

bool MapLogicManager::isNormal(int index) const {
    const int third = lengOfMapCube / 3;
    return third < index && index <= 2 * third;
}

bool MapLogicManager::isEassy(int index) const {
    return 2 * (lengOfMapCube / 3) < index && index <= lengOfMapCube;
}

int MapLogicManager::createItemIndexCube(const ListQueue<TypeItem>& queue, int beginIndex,
                                         int lastIndex) {
    const int count = queue.Count();
    // After 3, 3 the next draw excludes 3; after 4, 3 it may be 3 again.
    if (count >= 2 && queue[count - 1]->type == queue[count - 2]->type)
        return radomCubeWithoutAnIndex(beginIndex, lastIndex, queue[count - 1]->type);
    return draw(beginIndex, lastIndex);
}

// Redraws until the value differs, so the range must contain another value or the loop never ends.
int MapLogicManager::radomCubeWithoutAnIndex(int beginIndex, int lastIndex, int withoutIndex) {
    int value = draw(beginIndex, lastIndex);
    while (value == withoutIndex) value = draw(beginIndex, lastIndex);
    return value;
}

}  // namespace game
