#pragma once
/// The perfect built-in player. It looks at where the balls and the track cubes are and taps
/// the screen (or presses the visible buttons) through injected touches, hopping each ball at
/// the best moment with no delay and no spread. Used for the attract mode, soak runs and
/// benchmarks; HumanPlayer plays like a person.

#include <array>

#include "game/autoplay/Fingers.h"
#include "game/autoplay/TrackView.h"
#include "platform/app/GameHooks.h"

namespace engine {
class SceneObject;
}

namespace game {

class AutoPlayer final : public engine::InputAgent {
public:
    void beforeFrame(engine::Engine& engine) override;

private:
    void playBall(engine::Engine& engine, const engine::SceneObject& ball, int side, double now);

    autoplay::Fingers fingers_;
    autoplay::TrackView track_;
    std::array<double, 2> tappedAt_{-1.0, -1.0};  ///< the hop shows a frame after its tap
};

}  // namespace game
