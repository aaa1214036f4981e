#pragma once
/// The authored scene, built in code: the controller, the camera, the two balls, the track and
/// its pools, the screens and the fade overlay, with every reference the behaviours rely on.

#include <string>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

/// The objects the drivers, the dump and the built-in player look at.
struct SceneRefs {
    engine::SceneObject* controller = nullptr;
    engine::SceneObject* camera = nullptr;
    engine::SceneObject* ballLeft = nullptr;
    engine::SceneObject* ballRight = nullptr;
    engine::SceneObject* mapManager = nullptr;
    engine::SceneObject* gamePlay = nullptr;
    engine::SceneObject* home = nullptr;
    engine::SceneObject* how2Play = nullptr;
    engine::SceneObject* pause = nullptr;
    engine::SceneObject* gameOver = nullptr;
    engine::SceneObject* cart = nullptr;   ///< the 3D ball-kit chooser
    engine::SceneObject* shop = nullptr;   ///< the flat two-tab kit shop
    engine::SceneObject* toast = nullptr;  ///< the layer with the Toast behaviour
    engine::SceneObject* leaderboard = nullptr;
    engine::SceneObject* nativeDemo = nullptr;   ///< the device demonstration (never shown)
    engine::SceneObject* buttonsAnim = nullptr;  ///< ButtonsAnimManager and its ScaleAnimation
};

/// Builds the scene into `engine` (not launched yet) and resets the process-wide game state to
/// its start-up values. Returns false with the missing asset paths in `error` when an asset the
/// scene needs is not in the engine's asset folder.
bool buildGameScene(engine::Engine& engine, std::string& error, SceneRefs* refs = nullptr);

}  // namespace game
