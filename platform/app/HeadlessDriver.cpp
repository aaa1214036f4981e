#include "platform/app/HeadlessDriver.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <vector>

#include "platform/app/Json.h"
#include "platform/app/RunSummary.h"
#include "platform/app/Script.h"
#include "platform/app/StateDump.h"
#include "platform/core/Engine.h"

namespace engine {

namespace {

/// Allowance for summed frame times when comparing with a run length.
constexpr double kTimeSlack = 1e-6;

double roundMillis(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

HeadlessDriver::HeadlessDriver(const Options& options, const GameHooks& hooks, std::ostream& out,
                               std::ostream& err)
    : options_(options), hooks_(hooks), out_(out), err_(err) {}

int HeadlessDriver::run() {
    if (!hooks_.buildScene) {
        err_ << "duohop: this build has no scene to run\n";
        return kExitRunFailed;
    }
    return options_.autoplay ? runAutoplay() : runScripted();
}

bool HeadlessDriver::dump(Engine& engine, const std::string& path, std::string& error) const {
    return writeStateDump(path, engine, hooks_.dumpGame, error);
}

std::unique_ptr<Engine> HeadlessDriver::start(uint32_t seed, int& status) {
    const std::string& assets = options_.assetsDir;
    std::error_code ec;
    if (!assets.empty() && !std::filesystem::is_directory(assets, ec)) {
        err_ << "duohop: the asset folder " << assets << " does not exist (pass --assets DIR)\n";
        status = kExitSetup;
        return nullptr;
    }
    PrefsResult prefs = openPreferences(options_, PrefsDefault::Memory, err_);
    if (!prefs.store) {
        err_ << "duohop: " << prefs.error << '\n';
        status = kExitSetup;
        return nullptr;
    }

    EngineConfig config;
    config.seed = seed;
    config.screenSize = options_.screenSize(kDefaultScreen);
    config.assetRoot = assets;
    config.prefs = std::move(prefs.store);
    auto engine = std::make_unique<Engine>(std::move(config));

    std::string why;
    if (!hooks_.buildScene(*engine, why)) {
        // The hook names the missing asset paths (and the folder) in `why`.
        err_ << "duohop: cannot build the scene: "
             << (why.empty() ? "no reason given (assets in " + assets + ")" : why) << '\n';
        status = kExitSetup;
        return nullptr;
    }
    engine->launch();
    status = kExitOk;
    return engine;
}

int HeadlessDriver::runScripted() {
    Script script;
    if (!options_.scriptPath.empty()) {
        ScriptParseResult parsed = loadScript(options_.scriptPath);
        if (!parsed.ok) {
            err_ << parsed.message() << '\n';
            return kExitUsage;
        }
        script = std::move(parsed.script);
    }

    const double dt = options_.dt;
    const uint64_t frames = options_.runFrames();
    const double endTime = static_cast<double>(frames) * dt;
    size_t late = 0;
    int firstLateLine = 0;
    for (const ScriptEvent& e : script.events) {
        if (e.time <= endTime + kTimeSlack) continue;
        if (!late++) firstLateLine = e.line;
    }
    if (late) {
        err_ << "duohop: warning: " << script.source << ":" << firstLateLine;
        if (late > 1) err_ << " and " << (late - 1) << " later event(s)";
        err_ << " come after the end of the run at " << endTime << " s and will not play\n";
    }

    int status = kExitOk;
    std::unique_ptr<Engine> engine = start(options_.seed, status);
    if (!engine) return status;

    ScriptPlayer player(std::move(script), dt,
                        [this](Engine& e, const std::string& path, std::string& error) {
                            return dump(e, path, error);
                        });
    for (uint64_t f = 0; f < frames; ++f) {
        player.beforeFrame(*engine);
        if (player.failed()) {
            err_ << player.error() << '\n';
            return kExitUsage;
        }
        engine->frame(dt);
        player.afterFrame(*engine);
        if (player.failed()) {
            err_ << player.error() << '\n';
            return kExitRunFailed;
        }
    }

    if (!options_.dumpPath.empty()) {
        std::string why;
        if (!dump(*engine, options_.dumpPath, why)) {
            err_ << "duohop: --dump: " << why << '\n';
            return kExitRunFailed;
        }
    }
    return kExitOk;
}

int HeadlessDriver::runAutoplay() {
    if (!hooks_.makeAutoPlayer || !hooks_.runStatus) {
        err_ << "duohop: this build has no built-in player\n";
        return kExitRunFailed;
    }
    const double dt = options_.dt;
    const double runSeconds = options_.runSeconds;
    // A run whose game time stops advancing (a pause that never ends) is cut off here.
    const double unscaledLimit = runSeconds * 10.0 + 600.0;

    std::vector<RunOutcome> outcomes;
    outcomes.reserve(static_cast<size_t>(options_.runs));
    int survived = 0, falls = 0, stuck = 0;
    int exitStatus = kExitOk;

    for (int i = 0; i < options_.runs; ++i) {
        const uint32_t seed = options_.seed + static_cast<uint32_t>(i);
        int status = kExitOk;
        std::unique_ptr<Engine> engine = start(seed, status);
        if (!engine) return status;
        // Declared after the engine, so it goes first: it may point into the scene.
        std::unique_ptr<InputAgent> player = hooks_.makeAutoPlayer(options_.autoplayMode, seed);
        if (!player) {
            err_ << "duohop: the built-in player has no mode '" << options_.autoplayMode << "'\n";
            return kExitRunFailed;
        }

        const FrameClock& clock = engine->clock();
        bool started = false;
        double startTime = 0.0, startUnscaled = 0.0;
        const char* ended = nullptr;
        RunStatus st;
        while (!ended) {
            player->beforeFrame(*engine);
            engine->frame(dt);
            st = hooks_.runStatus();
            if (!started) {
                if (st.playing) {
                    started = true;
                    startTime = clock.time();
                    startUnscaled = clock.unscaledTime();
                } else if (clock.unscaledTime() > kStartLimit) {
                    ended = "stuck";
                }
                continue;
            }
            if (st.gameOver) {
                ended = "fall";
            } else if (clock.time() - startTime >= runSeconds - kTimeSlack) {
                ended = "time";
            } else if (clock.unscaledTime() - startUnscaled > unscaledLimit) {
                ended = "stuck";
            }
        }

        const std::string_view how = ended;
        if (how == "time") {
            ++survived;
        } else if (how == "fall") {
            ++falls;
        } else {
            ++stuck;
            err_ << "duohop: run " << (i + 1) << " (seed " << seed << "): "
                 << (started ? "game time stopped advancing"
                             : "the built-in player never started playing")
                 << '\n';
            exitStatus = kExitRunFailed;
        }
        const double played = started ? roundMillis(clock.time() - startTime) : 0.0;
        outcomes.push_back({st.score, played});

        JsonWriter line(false);
        line.beginObject()
            .field("run", i + 1)
            .field("seed", static_cast<unsigned long long>(seed))
            .field("score", st.score)
            .field("level", st.level)
            .field("bonus", st.bonus)
            .field("seconds", played)
            .field("ended", ended)
            .endObject();
        out_ << line.str() << '\n' << std::flush;

        if (i + 1 == options_.runs && !options_.dumpPath.empty()) {
            std::string why;
            if (!dump(*engine, options_.dumpPath, why)) {
                err_ << "duohop: --dump: " << why << '\n';
                exitStatus = kExitRunFailed;
            }
        }
    }

    const RunSummary sum = summarizeRuns(outcomes);
    JsonWriter summary(false);
    summary.beginObject()
        .field("runs", options_.runs)
        .field("survived", survived)
        .field("falls", falls)
        .field("stuck", stuck)
        .field("minScore", sum.minScore)
        .field("q1Score", sum.q1Score)
        .field("medianScore", sum.medianScore)
        .field("q3Score", sum.q3Score)
        .field("maxScore", sum.maxScore)
        .field("lastedMinute", sum.lastedMinute)
        .endObject();
    out_ << summary.str() << '\n' << std::flush;
    return exitStatus;
}

int runHeadless(const Options& options, const GameHooks& hooks, std::ostream& out,
                std::ostream& err) {
    return HeadlessDriver(options, hooks, out, err).run();
}

}  // namespace engine
