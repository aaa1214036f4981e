#include "platform/app/Startup.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>

#include "platform/app/RunGuards.h"
#include "platform/app/SaveNotice.h"
#include "platform/app/ScoreServerSetup.h"
#include "platform/app/Script.h"
#include "platform/app/StateDump.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/io/PrintableText.h"
#include "platform/io/WarnOnce.h"
#include "platform/prefs/PrefStore.h"
#include "platform/services/Services.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/services/sqlite/SqliteRunArchive.h"
#include "platform/services/sqlite/SqliteScoreStore.h"
#include "platform/time/WallClock.h"

namespace engine {

Startup::Startup(const Options& options, const GameHooks& hooks, std::ostream& err)
    : options_(options), hooks_(hooks), err_(err) {}

Startup::~Startup() = default;

bool Startup::fail(int status, const std::string& message) {
    status_ = status;
    err_ << "duohop: " << message << '\n';
    return false;
}

bool Startup::openPreferences(const PrefsPlan& plan, const Script* script) {
    if (!hooks_.buildScene) return fail(kExitRunFailed, "this build has no scene to run");
    if (std::string why; !checkOutputTargets(options_, script ? *script : Script{}, why))
        return fail(kExitRunFailed, why);
    const std::string& assets = options_.assetsDir;
    std::error_code ec;
    if (!assets.empty() && !std::filesystem::is_directory(assets, ec))
        return fail(kExitSetup, "the asset folder " + printable(assets) +
                                    " does not exist (pass --assets DIR)");
    PrefsResult prefs = engine::openPreferences(options_, plan.whenUnset, err_, plan.onUnusable,
                                                plan.userFile, plan.userFileError);
    if (!prefs.store) return fail(kExitSetup, prefs.error);
    prefs_ = std::move(prefs.store);
    prefsPath_ = prefs.path;
    onUnusable_ = plan.onUnusable;
    return true;
}

bool Startup::launch(uint32_t seed, DriverParts parts) {
    EngineConfig config;
    config.seed = seed;
    config.screenSize = parts.screenSize;
    config.assetRoot = options_.assetsDir;
    config.assetReader = std::move(parts.assetReader);
    config.audio = std::move(parts.audio);
    config.device = std::move(parts.device);
    config.mainThread = std::move(parts.mainThread);
    config.virtualWallClock = parts.virtualWallClock;
    config.virtualWallClockStart = parts.virtualWallClockStart;
    for (const auto& [key, value] : parts.startPreferences) prefs_->setInt(key, value);
    launchPrefs_ = prefs_->all();
    if (parts.games) {
        config.games = std::move(parts.games);
    } else {
        LocalGamesServices::Options games;
        bool scoresUsable = false;
        games.declineSignIn = options_.signedOut;
        games.now = [this] { return engine_->wallClock().now(); };  // asked only once it runs
        // Scores are kept where progress is: in a file beside the preference file, else in
        // memory. Beside a file the user named, another program's file is refused as the
        // preference file itself would be.
        if (!prefsPath_.empty()) {
            SqliteScoreStore::Options scoreOptions;
            scoreOptions.refuseForeignFiles = !options_.prefsPath.empty();
            scoreOptions.warnOnStderr = false;
            std::string warning;
            const std::string path = scoresPathFor(prefsPath_);
            auto scores = SqliteScoreStore::open(path, &warning, scoreOptions);
            if (scores->openStatus() == SqliteScoreStore::OpenStatus::Refused &&
                onUnusable_ == UnusablePrefs::Refuse)
                return fail(kExitSetup, "cannot use the score file " + printable(path) + ": " +
                                            scores->reason());
            // A file that cannot be opened now is tried again at each report; only if a score
            // is still unsaved at exit does the player hear of it, in one line.
            if (!warning.empty() &&
                scores->openStatus() != SqliteScoreStore::OpenStatus::Deferred &&
                firstTimeWarned(warning))
                err_ << warning << '\n';
            // The runs go where the scores go: into the same file, once the score store has
            // made (or recovered) it.
            if (scores->openStatus() != SqliteScoreStore::OpenStatus::Refused) {
                SqliteRunArchive::Options runOptions;
                std::string runWarning;
                auto runs = SqliteRunArchive::open(path, &runWarning, runOptions);
                localRuns_ = runs.get();
                config.runs = std::move(runs);
            }
            scoresUsable =
                scores->openStatus() == SqliteScoreStore::OpenStatus::Ok ||
                scores->openStatus() == SqliteScoreStore::OpenStatus::RecoveredFromCorrupt;
            games.scores = std::move(scores);
        }
        auto local = std::make_unique<LocalGamesServices>(std::move(games));
        localGames_ = local.get();
        ScoreServerPlan server;
        server.options = &options_;
        server.prefsPath = prefsPath_;
        server.scoresPath = prefsPath_.empty() ? std::string() : scoresPathFor(prefsPath_);
        server.scoresUsable = scoresUsable;
        std::string why;
        config.games = withScoreServer(std::move(local), server, why);
        if (!config.games) {
            localGames_ = nullptr;
            return fail(kExitSetup, why);
        }
    }
    config.prefs = std::move(prefs_);
    engine_ = std::make_unique<Engine>(std::move(config));
    if (hooks_.openGhost) {
        // Re-simulating or watching a replay neither reads nor replaces the player's ghost.
        const bool own = !prefsPath_.empty() && options_.replayPath.empty();
        hooks_.openGhost(own ? ghostPathFor(prefsPath_) : std::string(), options_.ghost, err_);
    }

    std::string why;
    if (!hooks_.buildScene(*engine_, why)) {
        // The hook names the missing asset paths (and the folder) in `why`.
        const std::string& assets = options_.assetsDir;
        return fail(kExitSetup, "cannot build the scene: " +
                                    (why.empty() ? "no reason given (assets in " +
                                                       (assets.empty() ? std::string("(none)")
                                                                       : printable(assets)) +
                                                       ")"
                                                 : why));
    }
    SaveNotice::addTo(*engine_);
    engine_->launch();
    return true;
}

bool Startup::dump(const std::string& path, std::string& error) const {
    const GameDumpFn members = [this](Engine& engine, nlohmann::ordered_json& out) {
        if (hooks_.dumpGame) hooks_.dumpGame(engine, out);
        if (dumpExtras_) dumpExtras_(out);
    };
    return writeStateDump(path, *engine_, members, error);
}

int Startup::finish() {
    // A repeated call returns the first result without saving or dumping again.
    if (finished_) return finishStatus_;
    finished_ = true;
    // Saved first, so the dump tells what the file holds as the run ends: pending values in
    // it are ones the last save could not store.
    if (!save()) finishStatus_ = kExitRunFailed;
    std::string why;
    if (engine_ && !options_.dumpPath.empty() && !dump(options_.dumpPath, why)) {
        fail(kExitRunFailed, "--dump: " + why);
        finishStatus_ = kExitRunFailed;
    }
    return finishStatus_;
}

int Startup::abandon(int status) {
    // A failed save is still printed, but the caller's status stands.
    save();
    return status;
}

bool Startup::save() {
    if (!engine_) return true;
    // Runs still on their way to the score server get a moment; the rest wait in the file.
    engine_->games().settleBeforeExit(kScoreServerSettleSeconds);
    bool ok = saveBeforeExit(engine_->prefs(), err_);
    // Scores and runs share the file, and so its trouble: said in one line.
    std::string scores, runs;
    if (localGames_ && !localGames_->saveBeforeExit(scores)) ok = false;
    if (localRuns_ && !localRuns_->saveBeforeExit(runs)) ok = false;
    const std::string line = scores.empty() ? runs : runs.empty() ? scores : scores + "; " + runs;
    // The same scores still waiting after each of many --runs runs: said once.
    if (!line.empty() && firstTimeWarned(line)) err_ << "duohop: " << line << '\n';
    // Last: on a nearly full disk progress, scores and kept runs come first. The ghost warns
    // itself.
    if (hooks_.saveGhost) hooks_.saveGhost();
    return ok;
}

}  // namespace engine
