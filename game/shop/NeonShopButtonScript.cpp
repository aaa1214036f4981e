#include "game/shop/NeonShopButtonScript.h"

#include "game/shop/Card3DLayer.h"
#include "game/shop/ShopItemSetting.h"

namespace game {

void NeonShopButtonScript::onPointerDown() {
    parentLayer->CloseCartLayer();
    shop->ShowCartSeting();
    shop->switchToPanelNeons();
}

}  // namespace game
