#include "game/track/MapLogicManager.h"

#include "platform/engine/Engine.h"

namespace game {

namespace {
int draw(int beginIndex, int lastIndex) {
    return engine::Engine::current().random().range(beginIndex, lastIndex);
}
}  // namespace

MapLogicManager::MapLogicManager() : lengOfMapCube(6) {}

void MapLogicManager::init() {
    queueCubeLeft = std::make_unique<ListQueue<TypeItem>>();
    queueCubeRight = std::make_unique<ListQueue<TypeItem>>();
    auto first = std::make_shared<TypeItem>();
    first->type = START_TYPE;
    queueCubeLeft->Enqueue(first);
    queueCubeRight->Enqueue(first);
    for (int i = 0; i < 3; ++i) {
        createNewItemLeft();
        createNewItemRight();
    }
}

int MapLogicManager::getItemLeft() {
    return queueCubeLeft->Dequeue()->type;
}

int MapLogicManager::getItemRight() {
    return queueCubeRight->Dequeue()->type;
}

void MapLogicManager::createNewItemLeft() {
    createNewItem(*queueCubeLeft, *queueCubeRight);
}

void MapLogicManager::createNewItemRight() {
    createNewItem(*queueCubeRight, *queueCubeLeft);
}

void MapLogicManager::createNewItem(ListQueue<TypeItem>& own, const ListQueue<TypeItem>& other) {
    const bool afterShort = other.Count() > 0 && isDifficult(other[other.Count() - 1]->type);
    auto item = std::make_shared<TypeItem>();
    item->type = createItemIndexCube(own, afterShort ? LONG_BEGIN : SHORT_BEGIN, TYPE_END);
    own.Enqueue(std::move(item));
}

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
    if (count >= 2 && queue[count - 1]->type == queue[count - 2]->type)
        return radomCubeWithoutAnIndex(beginIndex, lastIndex, queue[count - 1]->type);
    return draw(beginIndex, lastIndex);
}

int MapLogicManager::radomCubeWithoutAnIndex(int beginIndex, int lastIndex, int withoutIndex) {
    int value = draw(beginIndex, lastIndex);
    while (value == withoutIndex) value = draw(beginIndex, lastIndex);
    return value;
}

}  // namespace game
