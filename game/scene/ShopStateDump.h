#pragma once
/// The dump's view of the two shops: the chooser's panels (lock, chosen mark, preview spin)
/// and the flat shop's tabs and panels.

#include <nlohmann/json_fwd.hpp>

namespace game {

struct SceneRefs;

/// Writes "chooser" and "shop" into `out`.
void dumpShops(const SceneRefs& refs, nlohmann::ordered_json& out);

}  // namespace game
