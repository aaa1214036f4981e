/*
 * Forwards each request to the current engine's games service. start initializes the service
 * before SignIn authenticates; the public calls are static, so they need a current engine but no
 * instance.
 */
#include "game/services/AchievementsAndLeaderBoadController.h"

#include "platform/engine/Engine.h"

namespace game {

namespace {
engine::GamesServices& service() {
    return engine::Engine::current().games();
}
// Takes the place of a result callback, so a failed sign-in or report is dropped here without a
// retry.
void ignore(bool) {}
}  // namespace

void AchievementsAndLeaderBoadController::start() {
    service().initialize();
    SignIn();
}

void AchievementsAndLeaderBoadController::SignIn() {
    service().authenticate(ignore);
}

void AchievementsAndLeaderBoadController::AddScoreToLeaderboard(int score) {
    service().reportScore(Quillon::leaderboard_quillon_leaderboards, static_cast<int64_t>(score),
                          ignore);
}

void AchievementsAndLeaderBoadController::ShowLeaderboardsUI() {
    service().showLeaderboards();
}

void AchievementsAndLeaderBoadController::ShowAchievementsUI() {
    // Signed out, the request is dropped here.
    if (service().isAuthenticated()) service().showAchievements();
}

void AchievementsAndLeaderBoadController::UnlockAchievement(const std::string& id) {
    // Full progress in a single report.
    service().reportProgress(id, 100.0, ignore);
}

void AchievementsAndLeaderBoadController::IncrementAchievement(const std::string& id,
                                                               int stepsToIncrement) {
    service().incrementAchievement(id, stepsToIncrement, ignore);
}

}  // namespace game
