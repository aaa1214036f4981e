#pragma once
/// The two running balls. Ball3D keeps a ball running at its run velocity, performs the hop to
/// the other sub-lane as a physics kick under gravity that ends when the ball reaches the other
/// sub-lane's x, speeds up on request and stops or restarts with the run. BallLeft3D and
/// BallRight3D add their sub-lane positions, start sub-lane and kit material.

#include "game/nodes/GameNode.h"
#include "game/track/MapCube.h"

namespace engine {
class Rigidbody;
struct Material;
}  // namespace engine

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
    /// Where a run starts: the height of a ball resting on the runway, and the depth.
    static constexpr float START_Y = 0.7f;
    static constexpr float START_Z = 2.0f;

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
    /// Start-up of a side: its two sub-lanes, the start sub-lane, the kit; not running yet.
    void beginAt(Vec3 left, Vec3 right, bool startLeft);
    /// A new run from the start sub-lane, wearing the current kit.
    void restartOn(bool startLeft);
    /// Puts on this side's material of the current ball kit.
    void wearKit();
    /// This side's material of a kit; a bare Ball3D has none.
    virtual const engine::Material* kitMaterial(int /*kitId*/) const { return nullptr; }
};

class BallLeft3D : public Ball3D {
public:
    Vec3 leftScreenPosition{MapCube::X_LL, START_Y, START_Z};
    Vec3 rightScreenPosition{MapCube::X_LR, START_Y, START_Z};

    void start() override;
    void RetryGame() override;
    void setCurrentMaterial();

protected:
    const engine::Material* kitMaterial(int kitId) const override;
};

class BallRight3D : public Ball3D {
public:
    Vec3 leftScreenPosition{MapCube::X_RL, START_Y, START_Z};
    Vec3 rightScreenPosition{MapCube::X_RR, START_Y, START_Z};

    void start() override;
    void RetryGame() override;
    void setCurrentMaterial();

protected:
    const engine::Material* kitMaterial(int kitId) const override;
};

}  // namespace game
