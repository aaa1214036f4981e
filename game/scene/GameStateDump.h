#pragma once
/// The game's part of a state dump: model, balls, the track on the map, the overlay and the
/// leaderboard reports, written as members of the dump's top-level object.

#include "game/scene/GameScene.h"

namespace engine {
class JsonWriter;
}

namespace game {

void dumpGameState(const SceneRefs& refs, engine::JsonWriter& out);

}  // namespace game
