#pragma once
/// The authored screens: gameplay HUD, home, how-to-play, pause and game over, laid out against
/// the 1080 × 1920 reference. Internal to the scene builder.

#include "game/scene/GameScene.h"

namespace game::scene {

void buildScreens(engine::Engine& engine, SceneRefs& refs);

}  // namespace game::scene
