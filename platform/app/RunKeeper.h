#pragma once
/// Keeps every finished run of a live session in the engine's run archive: it watches the
/// game's run status after each frame, marks the frame a run began in on the recorder, and
/// when the run ends with a fall hands the archive the recording up to that frame (a replay
/// from launch whose proven run starts at the marked frame). A run left for the home screen
/// before it ended is not kept. Reads the wall clock only for the date a run is filed under;
/// nothing it does feeds back into the run.

#include <cstdint>

#include "platform/app/GameHooks.h"

namespace engine {

class Engine;
class ReplayRecorder;

class RunKeeper {
public:
    /// `recorder` and `hooks` must outlive the keeper.
    RunKeeper(ReplayRecorder& recorder, const GameHooks& hooks);

    /// After every frame of the engine the recorder records.
    void afterFrame(Engine& engine);

private:
    ReplayRecorder& recorder_;
    const GameHooks& hooks_;
    bool playing_ = false;
    bool inRun_ = false;  ///< a run began and has not ended with a fall yet
    int runsStarted_ = 0;
};

}  // namespace engine
