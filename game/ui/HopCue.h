#pragma once
/// The first plays' hop cue. On the half of the screen that hops a ball, a disc closes in on
/// the moment that ball should hop and reads "TAP" while a tap lands it on its next cube, so
/// a new player learns that a hop goes in before the bar ends, not at its edge. It shows while
/// the how-to-play screen still shows at Play (its counter below its limit) and until a run has
/// passed its first ten cubes (the stored best says whether one has). It only reads the scene.

#include <array>

#include "game/autoplay/TrackView.h"
#include "platform/core/Component.h"

namespace engine {
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class HopCue : public engine::Behaviour {
public:
    /// The cue of the left (0) and right (1) half: a root shown and scaled, its disc, its label.
    struct Side {
        engine::SceneObject* root = nullptr;
        engine::Image* disc = nullptr;
        engine::Text* label = nullptr;
    };
    std::array<engine::SceneObject*, 2> balls{};
    std::array<Side, 2> sides{};

    /// The disc shows this long before the hop's moment: a visual reaction (about 0.25 s) and
    /// a glance across to the other ball (about 0.2 s) fit in it with room to spare.
    static constexpr double LEAD = 0.7;
    /// A run that passes this many cubes has learnt the hop.
    static constexpr int LEARNT_SCORE = 10;
    /// The disc starts this many times its size and closes to 1 at the hop's moment.
    static constexpr float START_SCALE = 1.8f;

    /// Whether the cue plays in this run at all (decided from the stored counters and score).
    static bool wanted();

    void update() override;

private:
    /// Seconds from now until `side`'s ball should hop (negative once the moment has passed)
    /// and until it rolls off what carries it; false when it has nothing to hop for now.
    bool window(int side, double& early, double& late) const;
    void show(int side, bool on, double untilHop);

    autoplay::TrackView track_;
};

}  // namespace game
