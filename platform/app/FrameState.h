#pragma once
/// The state of one frame as the cross-target check compares it: the clock, where the run
/// stands, and every scene object's active flag and local transform (and a body's velocity),
/// in scene order, as raw bits. `frameStateHash` folds them into one number per frame;
/// `frameStateFields` lists them by name, so a mismatch can name the first field that differs.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/GameHooks.h"

namespace engine {

class Engine;

uint64_t frameStateHash(Engine& engine, const RunStatus& run);

struct FrameStateField {
    std::string name;   ///< "clock.time", "Ball_L#12.position.x", ...
    uint64_t bits;      ///< the value's bits (a float's or double's as stored)
    std::string value;  ///< the value as text
};
std::vector<FrameStateField> frameStateFields(Engine& engine, const RunStatus& run);

}  // namespace engine
