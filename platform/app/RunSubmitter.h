#pragma once
/// Hands every finished run to the games service's score server: after each frame it watches
/// the run's status, and when a run ends with a fall it gives the service the recording so
/// far (from launch to that frame, claiming the run's score), which the server plays again
/// to rank the score it reaches. Nothing happens without a score server.

#include <functional>

#include "platform/app/GameHooks.h"

namespace engine {

class GamesServices;
class ReplayRecorder;

class RunSubmitter {
public:
    /// All three must outlive the submitter.
    RunSubmitter(GamesServices& games, const GameHooks& hooks, const ReplayRecorder& recorder)
        : games_(games), hooks_(hooks), recorder_(recorder) {}

    /// Call after every frame.
    void afterFrame();
    /// Runs handed on so far.
    int submitted() const { return submitted_; }

private:
    GamesServices& games_;
    const GameHooks& hooks_;
    const ReplayRecorder& recorder_;
    bool playing_ = false;
    int submitted_ = 0;
};

}  // namespace engine
