#pragma once
/// The chooser's back control: a press on its shape closes the chooser and goes home.

#include "platform/core/Component.h"

namespace game {

class Card3DLayer;

class BackButtonScript : public engine::Behaviour {
public:
    Card3DLayer* parentLayer = nullptr;
    void onPointerDown() override;
};

}  // namespace game
