#pragma once
/// The game's part of a state dump: model, balls, the track on the map, the overlay and the
/// leaderboard reports, written as members of the dump's top-level object.

#include <nlohmann/json_fwd.hpp>

#include "game/scene/GameScene.h"

namespace engine {
class Engine;
}

namespace game {

void dumpGameState(const SceneRefs& refs, engine::Engine& engine, nlohmann::ordered_json& out);

}  // namespace game
