#pragma once
/// The two running balls. Ball3D keeps a ball running at its run velocity, performs the hop to
/// the other sub-lane as a physics kick under gravity that ends when the ball reaches the other
/// sub-lane's x, speeds up on request and stops or restarts with the run. BallLeft3D and
/// BallRight3D add their sub-lane positions, start sub-lane and kit material.

#include "game/nodes/GameNode.h"

namespace engine {
class Rigidbody;
}

namespace game {

class Ball3D : public GameNode {
public:
    bool atleftPosition = false;
    bool isJumping = false;
    bool isRunning = false;
    Vec3 leftPosition{0.0f};
    Vec3 rightPosition{0.0f};
    Vec3 runVelocity{0.0f};
    engine::Rigidbody* rb = nullptr;

    /// Sideways and upward kick of a hop, and the speed cap.
    static constexpr float HOP_SIDE_SPEED = 6.0f;
    static constexpr float HOP_UP_SPEED = 20.0f;
    static constexpr float START_SPEED = 8.0f;
    static constexpr float MAX_SPEED = 11.5f;
    static constexpr float SPEED_STEP = 0.5f;
    static constexpr float SPIN_DEGREES_PER_SECOND = 600.0f;

    void awake() override;
    void update() override;

    void SwitchPosition();
    void SetPosition();
    virtual void RetryGame();
    void speedUp();
    float getSpeed() const { return runVelocity.z; }
    void StopRun();

protected:
    void resetVelocity();
};

class BallLeft3D : public Ball3D {
public:
    Vec3 leftScreenPosition{-3.75f, 0.7f, 2.0f};
    Vec3 rightScreenPosition{-1.5f, 0.7f, 2.0f};

    void start() override;
    void RetryGame() override;
    void setCurrentMaterial();
};

class BallRight3D : public Ball3D {
public:
    Vec3 leftScreenPosition{1.5f, 0.7f, 2.0f};
    Vec3 rightScreenPosition{3.75f, 0.7f, 2.0f};

    void start() override;
    void RetryGame() override;
    void setCurrentMaterial();
};

}  // namespace game
