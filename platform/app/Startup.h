#pragma once
/// The one start-up every driver runs, in this order:
///
///   options → outputs checked → preferences → engine → scene (+ the save notice) → launch →
///   (the driver plays) → dump → last save
///
/// The driver brings what only it has (its screen size, sound, device, games service), plays
/// the frames, and calls `finish` once at the end, which writes the state dump the options ask
/// for and saves once more (`abandon` saves on the way out of a run that failed). Every failure
/// is one line on `err` and an exit status; the driver stops there.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/GameHooks.h"
#include "platform/app/Options.h"
#include "platform/core/Types.h"

namespace engine {

class AssetReader;
class AudioBackend;
class Device;
class Engine;
class GamesServices;
class LocalGamesServices;
class MainThreadQueue;
class PrefStore;
class RunArchive;
struct Script;

/// What the driver hands the engine; null parts take the engine's defaults.
struct DriverParts {
    Vec2 screenSize{1080.0f, 1920.0f};
    std::shared_ptr<const AssetReader> assetReader;  ///< null: plain files under --assets
    std::unique_ptr<AudioBackend> audio;             ///< null: silent
    std::unique_ptr<Device> device;                  ///< null: a recording device
    std::unique_ptr<GamesServices> games;            ///< null: the local games service
    /// The queue `games` and `device` post their answers to; null: the engine's own.
    std::shared_ptr<MainThreadQueue> mainThread;
    /// The wall clock follows the frame clock (fixed-frame runs repeat), not the system's.
    bool virtualWallClock = false;
    /// Where that virtual wall clock starts (WallClock ticks); negative: the engine's default.
    int64_t virtualWallClockStart = -1;
    /// Values set on the preferences before the scene is built (a replay's start).
    std::map<std::string, int> startPreferences;
};

/// Where the driver keeps preferences.
struct PrefsPlan {
    PrefsDefault whenUnset = PrefsDefault::Memory;  ///< without --prefs
    /// The platform's per-user file for PrefsDefault::UserFile; unset: the XDG path.
    std::optional<std::string> userFile;
    /// Why the platform has no per-user file (`userFile` empty): its own words, for the
    /// warning.
    std::string userFileError;
    UnusablePrefs onUnusable = UnusablePrefs::Refuse;  ///< an explicit --prefs that cannot be used
};

class Startup {
public:
    /// How long the last save waits for runs being sent to the score server.
    static constexpr double kScoreServerSettleSeconds = 3.0;

    /// `options`, `hooks` and `err` must outlive the start-up.
    Startup(const Options& options, const GameHooks& hooks, std::ostream& err);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    /// Checks every file the run will write (--dump, --screenshot and the dumps of `script`),
    /// the asset folder, and opens the preferences as `plan` says. Needs no window, so a
    /// driver can fail before it opens one, and a bad output fails before the preference file
    /// is touched.
    bool openPreferences(const PrefsPlan& plan = {}, const Script* script = nullptr);
    /// Makes the engine with `seed` and the driver's parts (and the desktop games client, whose
    /// score file sits beside the preference file), builds the scene and launches it.
    bool launch(uint32_t seed, DriverParts parts);

    /// The launched engine; valid after `launch` succeeded, for the start-up's life.
    Engine& engine() const { return *engine_; }
    /// Writes a state dump of the engine to `path` (a script's `dump`).
    bool dump(const std::string& path, std::string& error) const;
    /// What the driver adds to every dump after the game's members (the replay's state).
    void setDumpExtras(std::function<void(nlohmann::ordered_json& out)> extras) {
        dumpExtras_ = std::move(extras);
    }
    /// Ends the run: saves the preferences once more, then writes the --dump file if one was
    /// asked for (so it shows what the save stored), at most once. Returns the exit status
    /// (kExitOk, or kExitRunFailed when the dump cannot be written or progress could not be
    /// saved).
    int finish();
    /// Ends a run that failed on the way with `status`: only the last save. Returns `status`.
    int abandon(int status);
    /// Saves the preferences and the scores once more (a run that ends without `finish`);
    /// false, with the reason written, when progress or a score could not be saved.
    bool save();

    /// The preferences as the engine was made with them, before the scene read any.
    const std::map<std::string, int>& launchPreferences() const { return launchPrefs_; }

    /// Exit status of the step that failed (kExitSetup, ...); kExitOk while all went well.
    int status() const { return status_; }

private:
    bool fail(int status, const std::string& message);

    const Options& options_;
    const GameHooks& hooks_;
    std::ostream& err_;
    std::unique_ptr<PrefStore> prefs_;
    std::string prefsPath_;  ///< the preference file in use; empty: in memory
    std::map<std::string, int> launchPrefs_;
    UnusablePrefs onUnusable_ = UnusablePrefs::Refuse;
    /// The desktop games client this start-up made (the engine owns it); null otherwise.
    LocalGamesServices* localGames_ = nullptr;
    /// The run archive in the score file (the engine owns it); null: runs in memory.
    RunArchive* localRuns_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::function<void(nlohmann::ordered_json& out)> dumpExtras_;
    bool finished_ = false;
    int finishStatus_ = kExitOk;
    int status_ = kExitOk;
};

}  // namespace engine
