/*
 * Plays the game without a window in one of three ways: a replay, a scripted session, or a series
 * of built-in player runs. Each path goes through `start`, which opens the preferences and
 * launches an engine, then steps frames in a loop and ends with the startup's `finish`, `save` or
 * `abandon`. The recorder and its keeper are members shared by the scripted and autoplay paths;
 * they belong to the current engine and are replaced or dropped with it. Results go to `out_` as
 * JSON lines, messages to `err_`, and the return value is the exit status.
 */
#include "platform/app/HeadlessDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "platform/app/FrameState.h"
#include "platform/app/Json.h"
#include "platform/app/Replay.h"
#include "platform/app/ReplayDump.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/app/RunKeeper.h"
#include "platform/app/RunSummary.h"
#include "platform/app/Script.h"
#include "platform/app/Startup.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/services/Services.h"
#include "platform/time/FrameClock.h"
#include "platform/time/WallClock.h"

namespace engine {

namespace {

/// Allowance for summed frame times when comparing with a run length.
constexpr double kTimeSlack = 1e-6;

// To the nearest thousandth: 12.34567 becomes 12.346.
double roundMillis(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

HeadlessDriver::HeadlessDriver(const Options& options, const GameHooks& hooks, std::ostream& out,
                               std::ostream& err)
    : options_(options), hooks_(hooks), out_(out), err_(err) {}

// Defaulted here, where the recorder and keeper are complete types, as deleting them through their
// owning pointers requires.
HeadlessDriver::~HeadlessDriver() = default;

int HeadlessDriver::run() {
    // A replay path takes precedence over the script and autoplay options.
    if (!options_.replayPath.empty()) return runReplay();
    // A length makes the built-in player play one session, run after run, like a script.
    const bool session = options_.seconds || options_.frames;
    return options_.autoplay && !session ? runAutoplay() : runScripted();
}

std::unique_ptr<Startup> HeadlessDriver::start(uint32_t seed, int& status, const Script* script,
                                               const Replay* replay) {
    // On failure the caller gets null and the reason in `status`; on success `status` is
    // overwritten with kExitOk, so a caller that holds an earlier failure must pass a different
    // variable.
    auto startup = std::make_unique<Startup>(options_, hooks_, err_);
    DriverParts parts;
    parts.screenSize = options_.screenSize(kDefaultScreen);
    parts.virtualWallClock = true;
    // A replay brings its own screen size, clock start and preferences, which take the place of
    // the options' values so that the game starts from the recorded conditions.
    if (replay) {
        parts.screenSize = replay->screenSize;
        parts.virtualWallClockStart = replay->wallClockStart;
        parts.startPreferences = replay->prefs;
    }
    // The preferences have to be open before the launch; if opening them fails, the launch is not
    // tried.
    if (!startup->openPreferences({}, script) || !startup->launch(seed, std::move(parts))) {
        status = startup->status();
        return nullptr;
    }
    status = kExitOk;
    return startup;
}

void HeadlessDriver::startRecording(Startup& startup, uint32_t seed, bool keepRuns) {
    Engine& engine = startup.engine();
    // The keeper holds a reference to the recorder, so it goes first. When nothing asks for a
    // recording both stay null, which `afterFrame` and `writeRecording` take as nothing to do.
    keeper_.reset();
    recorder_.reset();
    // A score server is handed every finished run's recording.
    if (options_.recordPath.empty() && !keepRuns && !engine.games().hasScoreServer()) return;
    recorder_ = std::make_unique<ReplayRecorder>(
        makeReplayHeader(startup, hooks_, seed, options_.dt, kVirtualWallClockStart),
        engine.clock());
    engine.input().setObserver(recorder_.get());
    keeper_ = std::make_unique<RunKeeper>(*recorder_, hooks_, keepRuns);
}

void HeadlessDriver::afterFrame(Engine& engine) {
    if (keeper_) keeper_->afterFrame(engine);
}

bool HeadlessDriver::writeRecording(int score) {
    // Having nothing to write counts as success, so callers can call this whether or not a
    // recording was asked for.
    if (!recorder_ || options_.recordPath.empty()) return true;
    std::string why;
    if (writeFileAtomically(options_.recordPath, encodeReplay(recorder_->finish(score)), why))
        return true;
    err_ << "duohop: --record: " << why << '\n';
    return false;
}

int HeadlessDriver::runReplay() {
    ReplayReadResult loaded = loadReplay(options_.replayPath);
    if (!loaded.ok) {
        err_ << "duohop: --replay " << loaded.error << '\n';
        return kExitUsage;
    }
    const Replay& replay = loaded.replay;
    if (std::string why = replayMismatch(replay, hooks_); !why.empty()) {
        err_ << "duohop: --replay " << printable(options_.replayPath) << ": " << why << '\n';
        return kExitUsage;
    }
    uint64_t frames = replay.frameCount();
    // A frame limit may shorten the replay but not extend it, as there are no recorded steps past
    // its end.
    if (options_.frames) {
        if (*options_.frames > frames) {
            err_ << "duohop: --frames " << *options_.frames << " goes past the replay's end ("
                 << frames << " frames)\n";
            return kExitUsage;
        }
        frames = *options_.frames;
    }
    int status = kExitOk;
    std::unique_ptr<Startup> startup = start(replay.seed, status, nullptr, &replay);
    if (!startup) return status;
    Engine& engine = startup->engine();

    const bool hashes = !options_.frameHashesPath.empty();
    std::string hashText;
    // A line is the frame number, a space, 16 hex digits and a newline, so 26 characters suffice
    // for numbers of up to eight digits; longer ones merely make the string grow.
    if (hashes) hashText.reserve(static_cast<size_t>(frames) * 26);
    ReplayPlayer player(replay);
    startup->setDumpExtras([&](Json& out) {
        dumpReplay({nullptr,
                    {},
                    &replay,
                    options_.replayPath,
                    static_cast<uint32_t>(engine.clock().frameCount())},
                   out);
    });
    RunStatus st;
    for (uint32_t k = 0; k < frames; ++k) {
        player.beforeFrame(engine, hooks_.onFocusLost);
        engine.frame(player.step(k));
        if (!hashes) continue;
        if (hooks_.runStatus) st = hooks_.runStatus();
        // At most ten digits, a space, 16 hex digits, a newline and the closing null make 29
        // characters.
        char line[40];
        std::snprintf(line, sizeof line, "%u %016llx\n", k,
                      static_cast<unsigned long long>(frameStateHash(engine, st)));
        hashText += line;
    }
    // Read again after the loop, because without hashes the status was not fetched during it, and
    // the field list and the report line below need the final one.
    if (hooks_.runStatus) st = hooks_.runStatus();

    std::string why;
    if (hashes && !writeFileAtomically(options_.frameHashesPath, hashText, why)) {
        err_ << "duohop: --frame-hashes: " << why << '\n';
        return startup->abandon(kExitRunFailed);
    }
    if (!options_.frameFieldsPath.empty()) {
        std::string text;
        for (const FrameStateField& f : frameStateFields(engine, st))
            text += f.name + " " + f.value + "\n";
        if (!writeFileAtomically(options_.frameFieldsPath, text, why)) {
            err_ << "duohop: --frame-fields: " << why << '\n';
            return startup->abandon(kExitRunFailed);
        }
    }
    // The recorded score belongs to the full length, so it is compared only then: 500 frames of a
    // 2000-frame replay report their score without being judged by it.
    const bool whole = frames == replay.frameCount();
    Json line = {{"replay", printable(options_.replayPath)},
                 {"frames", frames},
                 {"score", st.score},
                 {"level", st.level},
                 {"bonus", st.bonus},
                 {"recordedScore", replay.score},
                 {"daily", replay.mode == ReplayMode::Daily}};
    out_ << jsonText(line, false) << '\n' << std::flush;
    // Finished before the scores are compared, so a mismatch still leaves the closing work done;
    // the mismatch then replaces whatever status this returned.
    int result = startup->finish();
    if (whole && st.score != replay.score) {
        err_ << "duohop: --replay " << printable(options_.replayPath) << ": the replay reached "
             << st.score << " points but was recorded with " << replay.score << '\n';
        result = kExitRunFailed;
    }
    return result;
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
        // With 600 frames of 1/60 second the run ends at 10 s: an event at 10 s passes despite
        // rounding in the product, one at 10.5 s counts as late. Late events cause a warning, not
        // a failure.
        if (e.time <= endTime + kTimeSlack) continue;
        // The count is still zero only at the first late event, so the line kept is that of the
        // first one in the script's list.
        if (!late++) firstLateLine = e.line;
    }
    if (late) {
        err_ << "duohop: warning: " << script.source << ":" << firstLateLine;
        if (late > 1) err_ << " and " << (late - 1) << " later event(s)";
        err_ << " come after the end of the run at " << endTime << " s and will not play\n";
    }

    // The replays the script starts: read and checked before anything runs.
    std::map<int, Replay> replays;
    for (const ScriptEvent& e : script.events) {
        if (e.verb != ScriptVerb::Replay) continue;
        const std::string at = printable(script.source) + ":" + std::to_string(e.line) + ": ";
        ReplayReadResult loaded = loadReplay(e.text);
        if (!loaded.ok) {
            err_ << at << "replay " << loaded.error << '\n';
            return kExitUsage;
        }
        if (std::string why = replayMismatch(loaded.replay, hooks_); !why.empty()) {
            err_ << at << "replay " << printable(e.text) << ": " << why << '\n';
            return kExitUsage;
        }
        if (!options_.recordPath.empty()) {
            err_ << at << "replay: --record cannot record a run that a replay takes over\n";
            return kExitUsage;
        }
        // Keyed by script line, which is how the replay callback finds it again. Map entries do
        // not move, so pointers to them stay valid for the whole session.
        replays.emplace(e.line, std::move(loaded.replay));
    }

    int status = kExitOk;
    std::unique_ptr<Startup> startup = start(options_.seed, status, &script);
    if (!startup) return status;
    Engine* engine = &startup->engine();
    // Always recorded, so every finished run is kept as it is in the window.
    startRecording(*startup, options_.seed, /*keepRuns=*/true);
    ReplayDumpState dumpState{recorder_.get(), options_.recordPath, nullptr, {}, 0};
    // Captured by reference, so a dump shows the state at the time it is written, including the
    // later count of played frames.
    startup->setDumpExtras([&dumpState](Json& out) { dumpReplay(dumpState, out); });
    std::unique_ptr<InputAgent> agent;
    if (options_.autoplay) {
        if (!hooks_.makeAutoPlayer ||
            !(agent = hooks_.makeAutoPlayer(options_.autoplayMode, options_.seed))) {
            err_ << "duohop: this build has no built-in player '" << options_.autoplayMode << "'\n";
            return startup->abandon(kExitRunFailed);
        }
    }

    const Replay* pending = nullptr;
    std::string pendingFile;
    std::unique_ptr<ReplayPlayer> replayer;
    ScriptPlayer player(
        std::move(script), dt,
        [&startup](Engine&, const std::string& path, std::string& error) {
            // `startup` is captured by reference, so after a replay has replaced the game this
            // dumps the new one.
            return startup->dump(path, error);
        },
        [&](const ScriptEvent& e, std::string&) {
            // Just notes the request. The swap destroys the engine that was passed to this call,
            // so it waits for the loop below, after the player has returned.
            pending = &replays.at(e.line);
            pendingFile = e.text;
            return true;
        });
    double scriptClock = 0.0;  // unscaled seconds of the script when the current game began
    // `f` counts the frames of the whole session, across any change of game, so a replay does not
    // lengthen the run.
    for (uint64_t f = 0; f < frames; ++f) {
        player.beforeFrame(*engine);
        if (player.failed()) {
            err_ << player.error() << '\n';
            return startup->abandon(kExitUsage);
        }
        if (pending) {
            // The game so far ends (saved once more) and the replay's game starts from its
            // launch; the script's clock runs on.
            scriptClock += engine->clock().unscaledTime();
            // All three work with the old engine or its scene and must go before it. They are not
            // made again, so from here on there is no built-in player and no recording in this
            // session.
            agent.reset();
            keeper_.reset();
            recorder_.reset();
            // A failed save is remembered for the exit status but does not stop the script.
            if (!startup->save()) status = kExitRunFailed;
            engine = nullptr;
            // The old game is destroyed before the next one starts, so the two never exist side by
            // side; `engine` is cleared first because it would dangle.
            startup.reset();
            // A separate variable, since a successful `start` writes kExitOk and would wipe out a
            // save failure held in `status`.
            int started = kExitOk;
            startup = start(pending->seed, started, nullptr, pending);
            if (!startup) return started;
            engine = &startup->engine();
            replayer = std::make_unique<ReplayPlayer>(*pending);
            dumpState = {nullptr, {}, pending, pendingFile, 0};
            startup->setDumpExtras([&dumpState](Json& out) { dumpReplay(dumpState, out); });
            // The new engine's clock starts over while script times do not. If the first game
            // lasted 5 s and a second replay begins 3 s into the next, the offset goes from 5 to
            // 8.
            player.setClockOffset(scriptClock);
            player.refuseInput(
                "input while the replay " + printable(pendingFile) + " plays (it ends " +
                std::to_string(pending->frameCount()) +
                " frames after it starts); a script's input may follow a replay's end");
            pending = nullptr;
        }
        if (replayer && !replayer->done(static_cast<uint32_t>(engine->clock().frameCount()))) {
            // The replay is indexed by the current engine's frame count and not by `f`, which also
            // includes the frames of earlier games.
            const auto k = static_cast<uint32_t>(engine->clock().frameCount());
            replayer->beforeFrame(*engine, hooks_.onFocusLost);
            engine->frame(replayer->step(k));
            // `k` counts from zero, so in a replay of 100 frames the last has k = 99, and
            // `done(100)` then lifts the refusal of script input.
            dumpState.playedFrames = k + 1;
            if (replayer->done(k + 1)) player.refuseInput({});  // the script takes over
        } else {
            if (agent) agent->beforeFrame(*engine);
            engine->frame(dt);
        }
        afterFrame(*engine);
        player.afterFrame(*engine);
        // A failure found after the frame ends the run as failed, while one found before the frame
        // is reported as a usage error.
        if (player.failed()) {
            err_ << player.error() << '\n';
            return startup->abandon(kExitRunFailed);
        }
    }
    const int score = hooks_.runStatus ? hooks_.runStatus().score : 0;
    if (!writeRecording(score)) return startup->abandon(kExitRunFailed);
    const int finished = startup->finish();
    // A failure while finishing takes precedence; otherwise an earlier failed save still decides
    // the exit status.
    return finished != kExitOk ? finished : status;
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
        // Consecutive seeds make each run repeatable by itself: with a base seed of 100 the third
        // run uses 102.
        const uint32_t seed = options_.seed + static_cast<uint32_t>(i);
        int status = kExitOk;
        std::unique_ptr<Startup> startup = start(seed, status);
        // A game that cannot start ends the whole series at once, without a summary.
        if (!startup) return status;
        Engine* engine = &startup->engine();
        startRecording(*startup, seed);
        // Reads the recorder through `this` when the dump is written, since each run replaces the
        // member.
        startup->setDumpExtras([this](Json& out) {
            dumpReplay({recorder_.get(), options_.recordPath, nullptr, {}, 0}, out);
        });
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
            afterFrame(*engine);
            st = hooks_.runStatus();
            if (!started) {
                if (st.playing) {
                    started = true;
                    // Timing starts at the first frame seen playing, so the time spent getting
                    // into the run does not count towards its length.
                    startTime = clock.time();
                    startUnscaled = clock.unscaledTime();
                } else if (clock.unscaledTime() > kStartLimit) {
                    ended = "stuck";
                }
                // The frame that starts the run is not tested for an end; those tests need the
                // start times just stored.
                continue;
            }
            // Tested before the time limit, so a fall on the very last frame counts as a fall and
            // not as survival.
            if (st.gameOver) {
                ended = "fall";
            } else if (clock.time() - startTime >= runSeconds - kTimeSlack) {
                ended = "time";
            } else if (clock.unscaledTime() - startUnscaled > unscaledLimit) {
                // For runs of 60 seconds this needs more than 60 * 10 + 600 = 1200 unscaled
                // seconds of play.
                ended = "stuck";
            }
        }

        const std::string_view how = ended;
        if (how == "time") {
            ++survived;
        } else if (how == "fall") {
            ++falls;
        } else {
            // Being stuck makes the exit status a failure, whereas a fall is an ordinary result.
            // The series goes on either way.
            ++stuck;
            err_ << "duohop: run " << (i + 1) << " (seed " << seed << "): "
                 << (started ? "game time stopped advancing"
                             : "the built-in player never started playing")
                 << '\n';
            exitStatus = kExitRunFailed;
        }
        const double played = started ? roundMillis(clock.time() - startTime) : 0.0;
        // Stuck runs enter the summary too, with 0 seconds if play never began.
        outcomes.push_back({st.score, played});

        Json line = {{"run", i + 1},      {"seed", seed},      {"score", st.score},
                     {"level", st.level}, {"bonus", st.bonus}, {"seconds", played},
                     {"ended", ended}};
        player->report(line);
        // Flushed after each run, so a reader of the output can follow a long series as it goes.
        out_ << jsonText(line, false) << '\n' << std::flush;

        // A failed write or save marks the series as failed but does not keep the remaining runs
        // from playing.
        if (!writeRecording(st.score)) exitStatus = kExitRunFailed;
        // Every run saves once more before its engine goes; the last also writes the dump.
        const bool ok = i + 1 == options_.runs ? startup->finish() == kExitOk : startup->save();
        if (!ok) exitStatus = kExitRunFailed;
    }

    const RunSummary sum = summarizeRuns(outcomes);
    const Json summary = {{"runs", options_.runs},
                          {"survived", survived},
                          {"falls", falls},
                          {"stuck", stuck},
                          {"minScore", sum.minScore},
                          {"q1Score", sum.q1Score},
                          {"medianScore", sum.medianScore},
                          {"q3Score", sum.q3Score},
                          {"maxScore", sum.maxScore},
                          {"lastedMinute", sum.lastedMinute}};
    out_ << jsonText(summary, false) << '\n' << std::flush;
    return exitStatus;
}

int runHeadless(const Options& options, const GameHooks& hooks, std::ostream& out,
                std::ostream& err) {
    return HeadlessDriver(options, hooks, out, err).run();
}

}  // namespace engine
