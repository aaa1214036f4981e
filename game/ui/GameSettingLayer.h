#pragma once
/// The settings layer: authored but empty; no code shows or hides it.

#include "game/nodes/GameNode.h"

namespace game {

class GameSettingLayer : public BaseLayer {};

}  // namespace game
