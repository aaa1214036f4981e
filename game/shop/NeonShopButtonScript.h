#pragma once
/// The chooser's "Neon kits" control: the chooser sells ball kits only, so this is the way to
/// the flat shop's neon tab. A press closes the chooser and opens the shop in place of the home
/// screen.

#include "platform/core/Component.h"

namespace game {

class Card3DLayer;
class ShopItemSetting;

class NeonShopButtonScript : public engine::Behaviour {
public:
    Card3DLayer* parentLayer = nullptr;
    ShopItemSetting* shop = nullptr;
    void onPointerDown() override;
};

}  // namespace game
