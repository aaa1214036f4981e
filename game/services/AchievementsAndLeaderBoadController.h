#pragma once
/// The game's only contact with the platform's games service: sign-in at start-up, new best
/// scores to the one leaderboard, and the service's own leaderboard and achievements screens.
/// Every call returns at once; the service's answers are ignored.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace game {

/// Leaderboard identifiers (settings of the build).
class Quillon {
public:
    static inline const std::string leaderboard_quillon_leaderboards = DUOHOP_LEADERBOARD_ID;
};
class QuillonIOS {
public:
    static inline const std::string leaderboard_quillon_leaderboards =
        "leaderboard_quillon_leaderboards";
};

class AchievementsAndLeaderBoadController : public engine::Behaviour {
public:
    void start() override;

    static void AddScoreToLeaderboard(int score);
    static void ShowLeaderboardsUI();
    static void ShowAchievementsUI();
    static void UnlockAchievement(const std::string& id);
    static void IncrementAchievement(const std::string& id, int stepsToIncrement);

private:
    void SignIn();
};

}  // namespace game
