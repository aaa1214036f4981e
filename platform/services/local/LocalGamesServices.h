#pragma once
/// The desktop games client: one local player, signed in when asked unless the player declines
/// (`--signed-out`), and leaderboards kept in a score file of its own beside the preference
/// file (never in the preference store). It has no screens: screen requests go to the game's
/// presenter, which draws them.
///
/// - Reports made while signed out are kept, marked waiting, and published at the next
///   successful sign-in; the leaderboard shows published reports only. Such a report is
///   answered false (it did not reach the leaderboard).
/// - Achievements are kept in memory for the session; progress and steps while signed out are
///   refused.
/// - Every answer goes through the main-thread queue, so it reaches the caller at the start of
///   a later frame, as a network client's would; without a queue it is answered at once.
/// - Every request is logged (`log()`) for state dumps and tests.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Services.h"
#include "platform/services/local/ScoreStore.h"

namespace engine {

class LocalGamesServices final : public GamesServices {
public:
    struct Options {
        std::unique_ptr<ScoreStore> scores;  ///< null: rows in memory
        bool declineSignIn = false;          ///< the player declines every sign-in
        std::string playerName;              ///< empty: the login name, else "Player"
        /// Local date-time in wall-clock ticks for the dates of reports (the engine hands
        /// its own wall clock); empty: the system's local time.
        std::function<int64_t()> now;
    };
    /// One request the game made, in order.
    struct Request {
        std::string kind;       ///< signIn, reportScore, showLeaderboards, showAchievements,
                                ///< unlock, increment, loadTopScores
        std::string id;         ///< leaderboard or achievement id; empty for the others
        int64_t value = 0;      ///< score, steps or percent
        bool signedIn = false;  ///< whether the player was signed in when it came
    };

    explicit LocalGamesServices(Options options);

    void setMainThread(std::weak_ptr<MainThreadQueue> queue) override { queue_ = std::move(queue); }

    void initialize() override {}  ///< nothing to connect to: signing in is all there is
    void authenticate(Done done) override;
    bool isAuthenticated() const override { return signedIn_; }
    void reportScore(const std::string& leaderboardId, int64_t score, Done done) override;
    void reportProgress(const std::string& achievementId, double percent, Done done) override;
    void incrementAchievement(const std::string& achievementId, int steps, Done done) override;
    void showLeaderboards() override;
    void showAchievements() override;
    void loadTopScores(const std::string& leaderboardId, int maxEntries, ScoresDone done) override;
    void setScreenPresenter(std::function<void(ServiceScreen)> present) override {
        present_ = std::move(present);
    }

    std::string saveFailure() const override { return scores_->saveFailure(); }
    /// The score file's last save before exit (`ScoreStore::saveBeforeExit`).
    bool saveBeforeExit(std::string& line) { return scores_->saveBeforeExit(line); }

    const std::string& playerName() const { return player_; }
    const std::vector<Request>& log() const { return log_; }
    const ScoreStore& scores() const { return *scores_; }
    /// Achievement progress in percent (unlocks) or steps (increments), by id.
    const std::map<std::string, double>& achievements() const { return achievements_; }

private:
    void answer(std::function<void()> fn);
    void record(const char* kind, const std::string& id = {}, int64_t value = 0);
    int64_t nowSeconds() const;

    std::unique_ptr<ScoreStore> scores_;
    bool decline_;
    std::string player_;
    std::function<int64_t()> now_;
    std::weak_ptr<MainThreadQueue> queue_;
    std::function<void(ServiceScreen)> present_;
    bool signedIn_ = false;
    std::vector<Request> log_;
    std::map<std::string, double> achievements_;
};

}  // namespace engine
