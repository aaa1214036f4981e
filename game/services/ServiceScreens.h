#pragma once
/// Draws the games service's screens in the game when its client has none of its own (the
/// desktop client): the leaderboard request opens the leaderboard layer; the achievements
/// request, for a game with no achievements, says so in a toast. Registered with the client
/// when the scene launches, dropped with the scene.

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class ServiceScreens : public engine::Behaviour {
public:
    static constexpr const char* NO_ACHIEVEMENTS_TOAST = "This game has no achievements yet";

    engine::SceneObject* leaderboardObj = nullptr;  ///< carries LeaderboardLayer

    ~ServiceScreens() override;
    void awake() override;
};

}  // namespace game
