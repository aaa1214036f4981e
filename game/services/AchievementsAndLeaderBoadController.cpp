/*
 * Start-up prepares the games service and then signs in, both through the scene the component
 * lives in. The static calls can be made without an instance, so they reach the same kind of
 * service through the current engine instead.
 */
#include "game/services/AchievementsAndLeaderBoadController.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

namespace game {

namespace {
// For the static operations, which have no scene to ask.
engine::GamesServices& service() {
    return engine::Engine::current().games();
}
// Fills the callback parameter where the outcome is not used.
void ignore(bool) {}
}  // namespace

void AchievementsAndLeaderBoadController::start() {
    // Initialised before the sign-in below, which already calls the service.
    object().scene().service<engine::GamesServices>().initialize();
    SignIn();
}

void AchievementsAndLeaderBoadController::SignIn() {
    object().scene().service<engine::GamesServices>().authenticate(ignore);
}

void AchievementsAndLeaderBoadController::AddScoreToLeaderboard(int score) {
    service().reportScore(Quillon::leaderboard_quillon_leaderboards, static_cast<int64_t>(score),
                          ignore);
}

void AchievementsAndLeaderBoadController::ShowLeaderboardsUI() {
    service().showLeaderboards();
}

void AchievementsAndLeaderBoadController::ShowAchievementsUI() {
    // Without a completed sign-in the request is dropped silently; the leaderboard request above
    // has no such check.
    if (service().isAuthenticated()) service().showAchievements();
}

void AchievementsAndLeaderBoadController::UnlockAchievement(const std::string& id) {
    // Unlocking is a report of full progress, 100.0.
    service().reportProgress(id, 100.0, ignore);
}

void AchievementsAndLeaderBoadController::IncrementAchievement(const std::string& id,
                                                               int stepsToIncrement) {
    service().incrementAchievement(id, stepsToIncrement, ignore);
}

}  // namespace game
