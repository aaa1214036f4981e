#pragma once
/// A hash of the constants that shape a run (tuning, the hop, the speeds, the track's
/// pieces). A replay carries it, so one made under other rules is refused rather than
/// replayed into a different run. Add a constant here when a new one shapes the run.

#include <cstdint>

namespace game {

uint64_t rulesHash();

}  // namespace game
