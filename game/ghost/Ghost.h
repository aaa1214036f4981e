#pragma once
/// The ghost: the best run's balls, drawn translucent beside the player's so the run can be
/// raced. One per process (the game's rules are static: there is one live run, never a second
/// simulation), made with the hooks and kept across the scenes they build.
///
/// - Recording: every run played is tracked as it goes (GhostRun calls `frame` each frame);
///   a run that ends with a score above the kept one becomes the best, kept in the ghost file
///   beside the preferences (written atomically, see `flush`; in memory without a file).
/// - Drawing: `decorate` adds the best run's balls, where they were at this point of that run,
///   to a copy of the frame's draw list. It never touches the scene, its list or anything a
///   run reads, so a run is the same, to the byte of its replay and its state dump, whether
///   the ghost is shown or not; the setting is kept in the ghost file, not among the
///   preferences a replay records.
/// - Off by default; `--ghost on|off` turns it on or off for this and later launches.
/// - The daily run is on a track of its own: the ghost neither races it nor keeps it.

#include <iosfwd>
#include <optional>
#include <string>

#include "game/ghost/GhostTrack.h"
#include "game/model/ApplicationModel.h"
#include "platform/assets/AssetStore.h"

namespace engine {
class RunArchive;
class SceneObject;
struct RenderList;
}  // namespace engine

namespace game {

class Ghost {
public:
    /// How translucent the ghost's balls are, and how much paler than their kit's colour.
    static constexpr float kAlpha = 0.45f;
    static constexpr float kPale = 0.3f;

    /// Keeps the ghost in `file` (empty: in memory, for this process), read now; `show` set
    /// changes the setting and keeps it. A file that cannot be read is named in one line on
    /// `warn` and is replaced by the next best run.
    void open(const std::string& file, std::optional<bool> show, std::ostream& warn);
    bool shown() const { return kept_.shown; }
    const GhostTrack& best() const { return kept_.best; }
    /// The best run to race (a test's, or one read from elsewhere); written to the file.
    void setBest(GhostTrack track);
    /// Writes a best run not yet written. The game calls it as it saves on its way out, after
    /// progress and scores: the ghost is never written during play, where on a nearly full
    /// disk it could take the room a score's queue needs.
    void flush();

    /// The balls the ghost copies its looks from and shadows; null until a scene is built.
    void attach(const engine::SceneObject* left, const engine::SceneObject* right);
    /// The run archive of the engine now playing (null: none). The ghost races the home
    /// screen's best run: a run becomes the ghost's only when it beats the archive's best
    /// normal run too, and a kept track whose score is not that run's is not raced (a best
    /// run played before there were ghosts has no track). Set again for every engine.
    void useArchive(const engine::RunArchive* runs) { runs_ = runs; }
    /// One frame's end: the run's state, the game clock (scaled seconds), the score, and
    /// whether the run is the daily one (neither raced nor kept).
    void frame(GameStates state, double gameTime, int score, bool daily = false);
    /// Seconds into the run being played; only while `racing`.
    bool racing() const { return inRun_; }
    double runSeconds() const { return runSeconds_; }
    /// Where the ghost's balls are now; false when nothing is to be drawn.
    bool now(GhostSample& out) const;

    /// Adds the ghost's two balls to `list`'s world, among its translucent meshes, when shown
    /// and racing. They take the player's balls' meshes and kit colours (found in `list`).
    void decorate(engine::RenderList& list);

private:
    void endRun(int score);
    void save();

    std::string file_;
    const engine::RunArchive* runs_ = nullptr;
    std::ostream* warn_ = nullptr;
    bool warned_ = false;
    bool unsaved_ = false;
    GhostFile kept_;
    const engine::SceneObject* left_ = nullptr;
    const engine::SceneObject* right_ = nullptr;
    // The run being tracked.
    bool inRun_ = false;
    double start_ = 0.0, runSeconds_ = 0.0, lastSeconds_ = 0.0;
    GhostSample last_;
    GhostTrack current_;
    // The translucent copies of the balls' materials, made again when a kit changes.
    engine::Material looks_[2];
    const engine::Material* looksOf_[2] = {nullptr, nullptr};
};

}  // namespace game
