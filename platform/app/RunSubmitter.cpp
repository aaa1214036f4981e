/*
 * Compares each frame's run status with the previous one to catch the single frame where play
 * stops with a game over, then encodes the recording and submits it with that run's score.
 */
#include "platform/app/RunSubmitter.h"

#include "platform/app/Replay.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/services/Services.h"

namespace engine {

void RunSubmitter::afterFrame() {
    if (!hooks_.runStatus || !games_.hasScoreServer()) return;
    const RunStatus st = hooks_.runStatus();
    const bool ended = playing_ && !st.playing && st.gameOver;
    playing_ = st.playing;
    if (!ended) return;
    Replay replay = recorder_.finish(st.score);
    if (st.daily) replay.mode = ReplayMode::Daily;  // the server ranks it on the daily board
    games_.submitReplay(encodeReplay(replay), st.score);
    ++submitted_;
}

}  // namespace engine
