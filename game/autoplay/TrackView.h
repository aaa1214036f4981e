#pragma once
/// What a player can see of the track: the sub-lanes, the cube ahead on a lane and the end of
/// whatever carries a ball. Read from the scene's placed objects, as they are drawn; the built-in
/// players decide from this alone and act only through touches.

#include <cstdint>
#include <vector>

#include "game/track/MapCube.h"
#include "platform/core/Types.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace game::autoplay {

/// Sub-lane x positions of the left (0) and right (1) track.
inline constexpr float LANES[2][2] = {{MapCube::X_LL, MapCube::X_LR},
                                      {MapCube::X_RL, MapCube::X_RR}};

/// A stretch of track along z.
struct Span {
    float begin = 0.0f, end = 0.0f;
};

/// How far past a cube's end the ball still rolls on it: its radius.
float reach();

/// Seconds from take-off until a hop is back at its take-off height: the kick up brought
/// back by gravity.
float hopAirTime();
/// Seconds a hop takes to reach the other sub-lane, where it ends.
float hopSideTime();

/// The sub-lane of `side` the ball sits exactly on, or NAN while it is between them.
float laneUnder(int side, engine::Vec3 ball);
/// The other sub-lane of the same track.
float otherLane(int side, float lane);

/// The track pieces of a scene (the cubes and the start runway), found by tag once and kept
/// until the scene's structure changes (Scene::structureVersion): a player's look at the track
/// walks a few dozen pieces, not the whole scene with a string compare for each object.
class TrackView {
public:
    /// Brings the pieces up to date with `scene`; cheap when its structure has not changed.
    /// The scene must outlive the view's use until the next refresh.
    void refresh(const engine::Scene& scene);

    /// The settled cube on `lane` nearest ahead whose far end (less the ball's reach) lies
    /// beyond `z`; cubes still sinking into place are not yet there to land on.
    bool nextCube(float lane, float z, Span& out) const;
    /// End of whatever carries a ball on `lane` from depth `z` on (a cube or the start runway,
    /// and what meets its end); a very large negative number when nothing does.
    float supportEnd(float lane, float z) const;
    /// The ball of `side` (0 left, 1 right): the first object of its name, or null.
    const engine::SceneObject* ball(int side) const { return balls_[side & 1]; }

private:
    const engine::Scene* scene_ = nullptr;
    uint64_t version_ = 0;
    std::vector<const engine::SceneObject*> cubes_;   ///< tagged as track cubes
    std::vector<const engine::SceneObject*> pieces_;  ///< the cubes and the runway
    const engine::SceneObject* balls_[2] = {nullptr, nullptr};
    mutable std::vector<Span> carriers_;  ///< supportEnd's scratch, reused
};

/// The ball's run speed along the track, units per second.
float runSpeed(const engine::SceneObject& ball);

}  // namespace game::autoplay
