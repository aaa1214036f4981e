#pragma once
/// What the drivers (headless and windowed) need from the game, without including it.
/// app/main.cpp fills these from game/scene/.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Engine;
struct RenderList;

/// Something that injects input before each frame: the scripted player, the built-in player.
class InputAgent {
public:
    virtual ~InputAgent() = default;
    /// Called before every `Engine::frame`, with the engine whose input it may inject.
    virtual void beforeFrame(Engine& engine) = 0;
    /// Adds what the agent measured of its own play to a run's report line.
    virtual void report(nlohmann::ordered_json& /*line*/) const {}
};

/// Where a run stands, as the drivers report it.
struct RunStatus {
    bool playing = false;   ///< a run is in progress (paused or not)
    bool gameOver = false;  ///< the last run ended with a fall
    int score = 0;
    int level = 0;
    int bonus = 0;
    bool daily = false;   ///< the run in progress (or the last) is the daily run
    int runsStarted = 0;  ///< runs started since launch: a new number is a new run
};

/// Writes the game's members into the dump's top-level object; may be empty.
using GameDumpFn = std::function<void(Engine& engine, nlohmann::ordered_json& out)>;

struct GameHooks {
    /// Builds the authored scene into `engine` (not yet launched). Returns false and names the
    /// missing asset paths in `error` when the scene cannot be built.
    std::function<bool(Engine& engine, std::string& error)> buildScene;
    GameDumpFn dumpGame;
    /// The built-in player: `mode` is "perfect", "first-time", "novice", "human" or
    /// "skilled"; `seed` drives
    /// its timing noise. Null for an unknown mode.
    std::function<std::unique_ptr<InputAgent>(const std::string& mode, uint32_t seed)>
        makeAutoPlayer;
    std::function<RunStatus()> runStatus;
    /// What a replay records of the game: its version, the hash of its rules' constants, and
    /// the ball kit and neon kit worn now (filled by app/main.cpp and the game).
    std::string version;
    uint64_t rulesHash = 0;
    std::function<std::pair<int, int>()> currentKits;
    /// The daily run's seed for the UTC day that holds `unixSeconds` (seconds since 1970): a
    /// live session launches with it. Empty: live sessions keep --seed.
    std::function<uint32_t(int64_t unixSeconds)> dailySeed;
    /// The window lost focus or was minimised, or the app went to the background: pause a
    /// run in progress.
    std::function<void()> onFocusLost;
    /// Keeps the ghost in `file` (empty: in memory) and shows it as `show` says (unset: as it
    /// was kept), warning on `warn`; called once per launch, before the scene is built.
    std::function<void(const std::string& file, std::optional<bool> show, std::ostream& warn)>
        openGhost;
    /// Writes what the ghost has not written yet (a best run); after progress and scores.
    std::function<void()> saveGhost;
    /// Adds to a copy of the frame's draw list what is drawn but is no part of the run (the
    /// ghost): the window draws it, the state dump and the replay never see it. May be empty;
    /// `decorating` says whether it has anything to add this frame (else no copy is made).
    std::function<void(RenderList& list)> decorate;
    std::function<bool()> decorating;
};

}  // namespace engine
