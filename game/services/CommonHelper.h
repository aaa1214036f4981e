#pragma once
/// Two presses of the back key less than 4 seconds apart send the game to the background
/// (the window is minimised on desktop); the first press only records its time. Times come
/// from the device's wall clock, not the game's, so pauses do not stretch them, and a clock set
/// back between presses counts as a second press in time. `Rate()` opens the game's page in
/// the store app.

#include <cstdint>

#include "platform/core/Component.h"

namespace game {

class CommonHelper : public engine::Behaviour {
public:
    /// A second press closer than this to the recorded one sends the game back (100 ns ticks).
    static constexpr int64_t BACK_AGAIN_TICKS = 4LL * 10'000'000;

    void update() override;
    void Rate();

    /// The recorded press: wall-clock ticks since the zero date-time (0: none yet).
    int64_t recordedPress() const { return prev; }
    int backPresses() const { return backPresses_; }
    int sentToBack() const { return sentToBack_; }

private:
    int64_t prev = 0;  ///< the zero date-time, 1 January of year 1, until a press is recorded
    int backPresses_ = 0;
    int sentToBack_ = 0;
};

}  // namespace game
