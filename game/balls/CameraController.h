#pragma once
/// Keeps the main camera a fixed distance behind the two balls, moving only along the tracks,
/// with `centerCube` at the same depth. Back to its authored position at the start of each run.

#include "game/nodes/GameNode.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace game {

class CameraController : public engine::Behaviour {
public:
    GameNode* ballLeft = nullptr;
    GameNode* ballRight = nullptr;
    engine::SceneObject* centerCube = nullptr;

    /// Distance behind the balls' mean depth; also the cubes' recycle line.
    static constexpr float FOLLOW_DISTANCE = 12.0f;
    static constexpr float TALL_SCREEN_FIELD_OF_VIEW = 68.0f;

    void awake() override;
    void start() override;
    void update() override;
    void ResetPosition();

private:
    Vec3 pos{0.0f};
    engine::Camera* cam = nullptr;
};

/// Places itself on the left screen edge, half-way up, one unit in front of the camera.
class VerticalLeft : public GameNode {
public:
    void start() override;
};

/// Places itself on the right screen edge, half-way up, one unit in front of the camera.
class VerticalRight : public GameNode {
public:
    void start() override;
};

}  // namespace game
