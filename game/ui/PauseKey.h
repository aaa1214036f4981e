#pragma once
/// The desktop's pause key (P, or the Pause key): pauses a run as the gameplay layer's pause
/// control does, and resumes it as the pause screen's play button does. Elsewhere (home, the
/// how-to-play card, game over, the shop, the chooser) it does nothing, as neither control
/// shows there.

#include "platform/core/Component.h"

namespace game {

class GamePlayScript;
class GamePauseScript;

class PauseKey : public engine::Behaviour {
public:
    GamePlayScript* gamePlay = nullptr;    ///< authored: the gameplay layer (its pause control)
    GamePauseScript* gamePause = nullptr;  ///< authored: the pause layer

    void update() override;
};

}  // namespace game
