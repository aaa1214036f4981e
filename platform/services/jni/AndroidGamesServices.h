#pragma once
/// The games service on Android: the platform's games-services client reached through our
/// Java glue `com.duohop.game.GamesBridge`, whose static methods take the activity and a
/// native token and answer on a Java thread. Answers are posted to the game's main-thread
/// queue and reach the `done` callbacks when the driver drains it, never on Java's thread.
///
/// - A call that cannot be made (no activity, the glue or the client missing, a Java
///   exception) is logged once and answered false through the queue, like a refusal.
/// - Answers that arrive once the queue is gone (the engine shut down) are dropped.
/// - `isAuthenticated` is the outcome of the last sign-in answer drained on the main thread.
/// - Progress: 100 % or more unlocks the achievement and 0 % or less reveals it; the service
///   has no percent for an achievement in between (an incremental one counts steps, see
///   `incrementAchievement`), so that is refused with a log line.
///
/// This header names no JNI type.

#include <memory>

#include "platform/services/MainThreadQueue.h"
#include "platform/services/Services.h"

namespace engine::jni {

class Bridge;

class AndroidGamesServices final : public GamesServices {
public:
    static constexpr const char* kGlueClass = "com.duohop.game.GamesBridge";

    AndroidGamesServices(Bridge& bridge, std::shared_ptr<MainThreadQueue> mainThread);

    void initialize() override;
    void authenticate(std::function<void(bool)> done) override;
    bool isAuthenticated() const override { return *authenticated_; }
    void reportScore(const std::string& leaderboardId, int64_t score,
                     std::function<void(bool)> done) override;
    void reportProgress(const std::string& achievementId, double percent,
                        std::function<void(bool)> done) override;
    void incrementAchievement(const std::string& achievementId, int steps,
                              std::function<void(bool)> done) override;
    void showLeaderboards() override;
    void showAchievements() override;
    /// The service draws its own leaderboard screen here, so the game never asks for rows: the
    /// call is answered false (through the queue) without reaching Java.
    void loadTopScores(const std::string& leaderboardId, int maxEntries, ScoresDone done) override;

private:
    Bridge& bridge_;
    std::weak_ptr<MainThreadQueue>
        mainThread_;  // owned by the engine; answers after it are dropped
    std::shared_ptr<bool> authenticated_ = std::make_shared<bool>(false);  // main thread only
};

}  // namespace engine::jni
