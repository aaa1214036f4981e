#pragma once
/// The flat two-tab kit shop of the authored scene: ball and neon tabs of six panels copied
/// from a template, tab buttons and a home button.

namespace engine {
class Engine;
}

namespace game {
struct SceneRefs;
namespace scene {

/// In front of the home, game-over and leaderboard screens, behind the chooser.
inline constexpr int SHOP_SORT_ORDER = 45;

/// Builds the shop layer (shown at launch, it hides itself before the first frame once its
/// tabs have made their panels); needs refs.controller. Sets refs.shop.
void buildShop(engine::Engine& e, SceneRefs& refs);

}  // namespace scene
}  // namespace game
