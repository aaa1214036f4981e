#include "platform/app/RunKeeper.h"

#include <ctime>

#include "platform/app/ReplayRecorder.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/services/local/RunArchive.h"

namespace engine {

RunKeeper::RunKeeper(ReplayRecorder& recorder, const GameHooks& hooks, bool archive)
    : recorder_(recorder), hooks_(hooks), archive_(archive) {}

void RunKeeper::afterFrame(Engine& engine) {
    if (!hooks_.runStatus) return;
    const RunStatus status = hooks_.runStatus();
    // A run left for the home screen stays "playing"; the count tells the next one apart.
    const bool began = status.runsStarted != runsStarted_ || (status.playing && !playing_);
    runsStarted_ = status.runsStarted;
    playing_ = status.playing;
    if (began) {
        recorder_.markRunStartedInLastFrame();
        // So every reader of the recording sees the mode (the server ranks daily runs apart).
        recorder_.setMode(status.daily ? ReplayMode::Daily : ReplayMode::Normal);
        inRun_ = true;
    }
    if (!inRun_ || !status.gameOver) return;
    inRun_ = false;
    const Replay replay = recorder_.finish(status.score);
    std::string bytes = encodeReplay(replay);
    if (engine.games().hasScoreServer())
        engine.games().submitReplay(archive_ ? bytes : std::move(bytes), status.score);
    if (!archive_) return;
    ArchivedRun run;
    run.mode = status.daily ? RunMode::Daily : RunMode::Normal;
    run.seed = replay.seed;
    run.score = status.score;
    run.finishedAt = static_cast<int64_t>(std::time(nullptr));
    run.replay = std::move(bytes);
    engine.runs().add(std::move(run));
}

}  // namespace engine
