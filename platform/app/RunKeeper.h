#pragma once
/// Files every finished run of a session: it watches the game's run status after each frame,
/// marks the frame a run began in on the recorder, and when the run ends with a fall takes the
/// recording up to that frame (a replay from launch whose proven run starts at the marked
/// frame) to the engine's run archive and, when the games service has one, to the score
/// server, which plays it again to rank the score it reaches. A run left for the home screen
/// before it ended is neither kept nor sent. Reads the wall clock only for the date a run is
/// filed under; nothing it does feeds back into the run.

#include <cstdint>

#include "platform/app/GameHooks.h"

namespace engine {

class Engine;
class ReplayRecorder;

class RunKeeper {
public:
    /// `recorder` and `hooks` must outlive the keeper. Sessions that only prove runs (a headless
    /// built-in player's) send them without filling the `archive`.
    RunKeeper(ReplayRecorder& recorder, const GameHooks& hooks, bool archive = true);

    /// After every frame of the engine the recorder records.
    void afterFrame(Engine& engine);

private:
    ReplayRecorder& recorder_;
    const GameHooks& hooks_;
    bool archive_;
    bool playing_ = false;
    bool inRun_ = false;  ///< a run began and has not ended with a fall yet
    int runsStarted_ = 0;
};

}  // namespace engine
