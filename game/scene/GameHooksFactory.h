#pragma once
/// Connects the game to the drivers: builds the scene, dumps its state, makes the built-in
/// player and reports where a run stands.

#include "platform/app/GameHooks.h"

namespace game {

engine::GameHooks makeGameHooks();

}  // namespace game
