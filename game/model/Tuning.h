#pragma once
/// Every authored number of the scene, with the reason it has its value. The hop kick (6
/// sideways, 20 up) and the run speeds (8 rising to 11.5) are the game's rules and live with
/// the balls (Ball3D), the sub-lane positions with the cubes (MapCube); what is here is ours
/// to choose.

#include "platform/core/Types.h"

namespace game::tuning {

using engine::Vec3;

// --- physics ---
/// Gravity decides whether the game can be played at all. A hop needs 2.25 / 6 = 0.375 s to
/// reach the other sub-lane; with 20 up the ball is back at its take-off height after 40 / g
/// seconds. At g = 110 that is 0.364 s, just before the sideways move ends, so the ball comes
/// down onto the next cube instead of falling a long way after the landing snap. The shortest
/// gap between two take-offs is then 0.375 s, 4.3 units at the top speed of 11.5 — shorter than
/// the shortest step of the track (a 5-unit cube that overlaps the last one by 0.5), so no run
/// of short cubes can outpace a player. Weaker gravity (around 80) lands 6.8 units ahead at top
/// speed and loses on long runs of short cubes. The apex is 20² / (2g) = 1.8 units: the hop
/// clears the track visibly.
inline constexpr float GRAVITY = 110.0f;
/// 120 Hz keeps a falling ball (up to ~40 units/s) from skipping a 0.5-thick cube in one step.
inline constexpr float FIXED_STEP = 1.0f / 120.0f;
/// Resting on a cube top (y 0.25) puts the ball's centre at the start height 0.7.
inline constexpr float BALL_RADIUS = 0.45f;
inline constexpr float BALL_MASS = 1.0f;
/// No friction and no bounce: the run speed is set by code, and a landing must not rebound.
inline constexpr float BALL_FRICTION = 0.0f;
inline constexpr float BALL_BOUNCE = 0.0f;

// --- track ---
inline constexpr int CUBE_POOL_SIZE = 16;  ///< 8 per side at most are on the map
/// Expected 16 × 2/9 ≈ 3.6 items on the map; 8 leaves room for streaks.
inline constexpr int BONUS_POOL_SIZE = 8;
/// The bonus item is a small spinning cube; its trigger is a little larger than it looks so a
/// ball rolling past its cube's centre picks it up.
inline constexpr float BONUS_SIZE = 0.55f;
inline constexpr float BONUS_TRIGGER_SIZE = 2.0f;  ///< in the item's local units
/// The start runway carries each ball from its start (z 2) onto the first cube, which is
/// placed on the same outer sub-lane with its near end at z 45.5.
inline constexpr float RUNWAY_BACK_Z = -20.0f;
inline constexpr float RUNWAY_FRONT_Z = 46.0f;
/// A second runway lies under each inner sub-lane, so a tap before the first cube (a new
/// player's first try, a second tap on Play) moves a ball but does not drop it. It runs on
/// beside the first cube's near half (45.5 to 50): the ball on it sees the cube next to it,
/// and a hop from it up to its end (the last tap that leaves the ball on its feet) comes down
/// on that cube by z 53.4, still short of its end at 54.5. A tap as late as 5.4 s into the
/// run (z 45.2) lands on it at about z 48.2.
inline constexpr float INNER_RUNWAY_FRONT_Z = 50.0f;
/// The runway's top sits this much above the cubes' top. A ball rolling across a flush seam
/// onto the first cube would catch its front edge and lose speed; 2 cm higher it passes over
/// the edge and drops onto the flat top where the runway ends.
inline constexpr float RUNWAY_LIFT = 0.02f;
inline constexpr float TRACK_WIDTH = 1.8f;
inline constexpr float TRACK_HEIGHT = 0.5f;
inline constexpr Vec3 PARKED{0.0f, 0.0f, -10.0f};

// --- camera ---
/// Behind and above the balls; the follow keeps x and y, and z at the balls' depth − 12.
/// Pitched 18° down, the balls sit in the lower third and the track runs to a horizon at about
/// three quarters of the screen height.
inline constexpr Vec3 CAMERA_POSITION{0.0f, 8.0f, -10.0f};
inline constexpr float CAMERA_PITCH_DEGREES = 18.0f;
/// Authored for wide screens; tall (portrait) screens open it to 68° at start-up.
inline constexpr float CAMERA_FIELD_OF_VIEW = 60.0f;
inline constexpr float CAMERA_FAR = 250.0f;

}  // namespace game::tuning
