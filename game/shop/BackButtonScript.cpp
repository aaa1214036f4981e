/*
 * Closes parentLayer as soon as the pointer goes down; parentLayer must be set by then.
 */
#include "game/shop/BackButtonScript.h"

#include "game/shop/Card3DLayer.h"

namespace game {

void BackButtonScript::onPointerDown() {
    parentLayer->CloseCartLayer();
}

}  // namespace game
