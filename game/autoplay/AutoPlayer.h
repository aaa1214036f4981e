#pragma once
/// The built-in player. It plays only as a person would: it looks at where the balls and the
/// track cubes are, and taps the screen (or presses the visible buttons) through injected
/// touches. "perfect" hops at the best moment; "human" aims less tightly and reacts late or
/// early by tens of milliseconds. Used for the attract mode, soak runs and benchmarks.

#include <array>
#include <cstdint>
#include <string>

#include "platform/app/GameHooks.h"
#include "platform/core/Types.h"
#include "platform/time/Random.h"

namespace engine {
class SceneObject;
}

namespace game {

class AutoPlayer final : public engine::InputAgent {
public:
    enum class Skill { Perfect, Human };
    AutoPlayer(Skill skill, uint32_t seed);

    void beforeFrame(engine::Engine& engine) override;

    /// Touchdown time of a hop from the same height: the kick up brought back by gravity.
    static float hopAirTime();

private:
    struct BallPlan {
        double tapAt = -1.0;     ///< unscaled time of a planned tap, < 0 when none
        double tappedAt = -1.0;  ///< when the last tap went in; the hop shows a frame later
    };
    void pressVisible(engine::Engine& engine, const char* name);
    void planBall(engine::Engine& engine, engine::SceneObject& ball, int side, BallPlan& plan,
                  double now);
    void tap(engine::Engine& engine, int side);

    Skill skill_;
    engine::Random random_;
    std::array<BallPlan, 2> plans_{};
    int pendingUp_[3] = {-1, -1, -1};  ///< touch ids to lift next frame
    int nextTouchId_ = 1000;
};

}  // namespace game
