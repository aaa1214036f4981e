#pragma once
/// The 3D ball-kit chooser of the authored scene: six kit panels, the bonus balance, the back
/// and neon-kits controls, stacked as a modal 3D layer in front of every screen.

namespace engine {
class Engine;
}

namespace game {
struct SceneRefs;
namespace scene {

/// Collision layer of the chooser's pick shapes: they never meet the run's bodies.
inline constexpr int CHOOSER_COLLISION_LAYER = 4;
/// In front of every screen of the scene; only the toast layer (which takes no touches) is
/// drawn over it.
inline constexpr int CHOOSER_SORT_ORDER = 80;

/// Builds the chooser (hidden) under `refs.camera`'s view; needs refs.controller and
/// refs.gamePlay, and refs.shop for the neon-kits control. Sets refs.cart.
void buildChooser(engine::Engine& e, SceneRefs& refs);

}  // namespace scene
}  // namespace game
