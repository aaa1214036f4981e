#include "server/verify/RunVerifier.h"

#include <sstream>

#include "game/model/DailyRun.h"
#include "game/scene/GameHooksFactory.h"
#include "platform/app/Replay.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/app/Startup.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PointerRouter.h"
#include "platform/services/Services.h"

namespace server {
namespace {

Verdict refuse(Verdict::Kind kind, std::string why) {
    Verdict v;
    v.kind = kind;
    v.error = std::move(why);
    return v;
}

/// The fastest the same half of the screen can be tapped twice: a finger lifts and presses
/// again in no less than about 0.1 s at a sustained tapping rate; the built-in players' extra
/// taps come no sooner than that either. Closer taps are kept for review, not refused.
constexpr double kFastestRetapSeconds = 0.06;

/// Frame steps as the game feeds them: none negative or longer than its clamp, no second of
/// game time with more frames than a fast display draws, no longer run than the limit.
std::string stepProblem(const engine::Replay& r) {
    double t = 0, windowStart = 0;
    size_t windowFrom = 0;
    for (uint32_t k = 0; k < r.frameCount(); ++k) {
        const double dt = r.frameSeconds(k);
        if (!(dt >= 0.0) || dt > kMaxFrameStepSeconds + 1e-9)
            return "frame " + std::to_string(k) + " lasts " + std::to_string(dt) +
                   " s, outside what the game feeds";
        t += dt;
        if (t > kMaxRunSeconds)
            return "the run is longer than " + std::to_string(int(kMaxRunSeconds / 60)) +
                   " minutes";
        // Frames in the game second that ends here.
        while (t - windowStart > 1.0)
            windowStart += r.frameSeconds(static_cast<uint32_t>(windowFrom++));
        if (k + 1 - windowFrom > static_cast<size_t>(kMaxFramesPerSecond) + 1)
            return "more than " + std::to_string(kMaxFramesPerSecond) +
                   " frames in one second of game time near frame " + std::to_string(k) +
                   ": the game ran in slow motion";
    }
    return {};
}

/// A press the game itself took (behind every layer) in the proven run: when and on which half.
struct WorldPress {
    double at;
    engine::ScreenSide side;
};

/// Why `presses` are beyond a person's speed; empty when they are not. Presses on buttons and
/// cards hop no ball, and a scripted start presses several of them in one frame.
std::string timingReview(const std::vector<WorldPress>& presses) {
    double lastDown[2] = {-1e9, -1e9};
    for (const WorldPress& p : presses) {
        double& last = lastDown[p.side == engine::ScreenSide::Left ? 0 : 1];
        if (p.at - last < kFastestRetapSeconds)
            return "the same half tapped twice within " +
                   std::to_string(int((p.at - last) * 1000)) + " ms at " + std::to_string(p.at) +
                   " s";
        last = p.at;
    }
    return {};
}

}  // namespace

Verdict verifyReplay(std::string_view bytes, int64_t now, const std::string& assetsDir) {
    if (bytes.size() > kMaxSubmittedReplayBytes)
        return refuse(
            Verdict::Kind::Malformed,
            "the replay is larger than " + std::to_string(kMaxSubmittedReplayBytes) + " bytes");
    engine::ReplayReadResult read = engine::decodeReplay(bytes);
    if (!read.ok)
        return refuse(Verdict::Kind::Malformed, "the replay is unreadable: " + read.error);
    const engine::Replay& replay = read.replay;

    engine::GameHooks hooks = game::makeGameHooks();
    hooks.version = DUOHOP_VERSION;
    if (std::string why = engine::replayMismatch(replay, hooks); !why.empty())
        return refuse(Verdict::Kind::WrongRules, why);
    if (std::string why = stepProblem(replay); !why.empty())
        return refuse(Verdict::Kind::Malformed, why);

    Verdict v;
    v.claimed = replay.score;
    v.frames = replay.frameCount();
    v.board = "all";
    if (replay.mode == engine::ReplayMode::Daily) {
        v.board.clear();
        for (int64_t day : {now, now - 86400}) {
            if (replay.seed == game::dailySeed(day)) {
                v.board = "daily:" + game::utcDay(day);
                break;
            }
        }
        if (v.board.empty())
            return refuse(Verdict::Kind::Malformed,
                          "not the seed of today's or yesterday's daily run");
    }

    engine::Options options;
    options.headless = true;
    options.assetsDir = assetsDir;
    std::ostringstream messages;
    engine::Startup startup(options, hooks, messages);
    engine::DriverParts parts;
    parts.screenSize = replay.screenSize;
    parts.virtualWallClock = true;
    parts.virtualWallClockStart = replay.wallClockStart;
    parts.startPreferences = replay.prefs;
    if (!startup.openPreferences({}, nullptr) || !startup.launch(replay.seed, std::move(parts))) {
        std::string why = messages.str();
        if (!why.empty() && why.back() == '\n') why.pop_back();
        return refuse(Verdict::Kind::Malformed, "the game could not start: " + why.substr(0, 200));
    }
    engine::Engine& engine = startup.engine();
    engine::ReplayPlayer player(replay);
    std::vector<WorldPress> presses;
    double at = 0;
    for (uint32_t k = 0; k < replay.frameCount(); ++k) {
        player.beforeFrame(engine, hooks.onFocusLost);
        engine.frame(player.step(k));
        if (k >= replay.runStartFrame)
            for (const engine::PointerTouch& t : engine.pointer().touches())
                if (t.phase == engine::TouchPhase::Began && t.owner == engine::PointerOwner::World)
                    presses.push_back({at, t.side});
        at += player.step(k);
    }
    v.score = hooks.runStatus ? hooks.runStatus().score : 0;

    if (v.score != v.claimed) {
        v.kind = Verdict::Kind::Mismatch;
        v.error = "the replay reaches " + std::to_string(v.score) + " points, not the " +
                  std::to_string(v.claimed) + " it claims";
        v.review = true;
        return v;
    }
    v.kind = Verdict::Kind::Accepted;
    v.reviewReason = timingReview(presses);
    v.review = !v.reviewReason.empty();
    return v;
}

}  // namespace server
