#include "game/shop/NeonShopButtonScript.h"

#include "game/flow/GameController.h"
#include "game/shop/Card3DLayer.h"
#include "game/shop/ShopItemSetting.h"
#include "platform/core/SceneObject.h"

namespace game {

void NeonShopButtonScript::onPointerDown() {
    parentLayer->CloseCartLayer();
    // Closing went home; the shop takes the home screen's place until its home button.
    parentLayer->gameControllerObj->get<GameController>()->homeObj->setActive(false);
    shop->ShowNeonKitShop();
}

}  // namespace game
