#pragma once
/// Tracks the run for the ghost at the end of every frame's updates: it reads the balls and
/// the game's state and clock, and changes nothing any run reads (Ghost.h).

#include "platform/core/Component.h"

namespace game {

class Ghost;

class GhostRun : public engine::Behaviour {
public:
    /// `ghost` outlives the scene (it is the process's).
    explicit GhostRun(Ghost& ghost) : ghost_(ghost) {}
    void update() override;

private:
    Ghost& ghost_;
};

}  // namespace game
