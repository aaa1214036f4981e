/*
 * Answers a game's sign-in, score, achievement and leaderboard requests inside the process. Each
 * request is logged first, then settled at once against the score store or the achievement map.
 * The result is fixed before the answer is handed over, so a sign-in that happens while an answer
 * waits in the queue cannot change it. Signing in sets one flag that the later requests read, and
 * nothing here clears it.
 */
#include "platform/services/local/LocalGamesServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/services/MainThreadQueue.h"
#include "platform/time/WallClock.h"

namespace engine {

namespace {

std::string loginName() {
#if defined(__EMSCRIPTEN__)
    // A page's environment is emscripten's stand-in ("web_user"), no name of the player's.
    return "Player";
#else
    // A variable that is set but empty is skipped: with USER empty and LOGNAME "sam" the result is
    // "sam".
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "Player";
#endif
}

}  // namespace

LocalGamesServices::LocalGamesServices(Options options)
    : scores_(options.scores ? std::move(options.scores) : std::make_unique<ScoreStore>()),
      decline_(options.declineSignIn),
      player_(options.playerName.empty() ? loginName() : std::move(options.playerName)),
      now_(std::move(options.now)) {}

// Without a live queue `fn` runs inside the request itself, so a callback may call back into this
// object. Requests therefore finish their own state changes before they come here.
void LocalGamesServices::answer(std::function<void()> fn) {
    if (auto queue = queue_.lock())
        queue->post(std::move(fn));
    else
        fn();
}

void LocalGamesServices::record(const char* kind, const std::string& id, int64_t value) {
    log_.push_back({kind, id, value, signedIn_});
}

int64_t LocalGamesServices::nowSeconds() const {
    const int64_t ticks = now_ ? now_() : WallClock::systemLocalTicks();
    // A clock set near the start of its range is a date long before 1970, not an overflow.
    int64_t sinceEpoch = 0;
    if (__builtin_sub_overflow(ticks, WallClock::kUnixEpochTicks, &sinceEpoch))
        sinceEpoch = std::numeric_limits<int64_t>::min();
    // Division drops the fraction towards zero, so half a second before 1970 also gives 0.
    return sinceEpoch / WallClock::kTicksPerSecond;
}

void LocalGamesServices::authenticate(Done done) {
    // Logged before the flag changes, so the sign-in that succeeds first is recorded as made while
    // signed out.
    record("signIn");
    // A repeated sign-in publishes nothing and still answers true; reports made since the first
    // one were never marked waiting.
    if (!decline_ && !signedIn_) {
        signedIn_ = true;
        scores_->publishWaiting(player_);
    }
    const bool ok = signedIn_;
    if (done) answer([done = std::move(done), ok] { done(ok); });
}

void LocalGamesServices::reportScore(const std::string& leaderboardId, int64_t score, Done done) {
    record("reportScore", leaderboardId, score);
    ScoreRow row;
    row.leaderboard = leaderboardId;
    row.player = player_;
    row.score = score;
    row.reportedAt = nowSeconds();
    row.waiting = !signedIn_;
    scores_->add(std::move(row));
    const bool ok = signedIn_;
    if (done) answer([done = std::move(done), ok] { done(ok); });
}

void LocalGamesServices::reportProgress(const std::string& achievementId, double percent,
                                        Done done) {
    // Only the log is rounded: 99.5 is logged as 100 but stored as 99.5.
    record("unlock", achievementId, static_cast<int64_t>(std::llround(percent)));
    const bool ok = signedIn_;
    if (ok) {
        double& p = achievements_[achievementId];
        // Progress does not fall and a report counts for at most 100: with 60 stored, 40 leaves 60
        // and 130 gives 100.
        p = std::max(p, std::clamp(percent, 0.0, 100.0));
    }
    if (done) answer([done = std::move(done), ok] { done(ok); });
}

void LocalGamesServices::incrementAchievement(const std::string& achievementId, int steps,
                                              Done done) {
    record("increment", achievementId, steps);
    // Zero or negative steps are refused, so a count cannot shrink and no empty entry is created.
    const bool ok = signedIn_ && steps > 0;
    if (ok) achievements_[achievementId] += steps;
    if (done) answer([done = std::move(done), ok] { done(ok); });
}

void LocalGamesServices::showLeaderboards() {
    record("showLeaderboards");
    // The presenter is copied into the answer, so replacing it later does not affect a queued
    // request. With none set, the request is only logged.
    if (present_) answer([present = present_] { present(ServiceScreen::Leaderboards); });
}

void LocalGamesServices::showAchievements() {
    record("showAchievements");
    if (present_) answer([present = present_] { present(ServiceScreen::Achievements); });
}

void LocalGamesServices::loadTopScores(const std::string& leaderboardId, int maxEntries,
                                       ScoresDone done) {
    record("loadTopScores", leaderboardId, maxEntries);
    std::vector<LeaderboardEntry> best;
    const bool ok = signedIn_;
    if (ok) {
        std::vector<const ScoreRow*> rows;
        for (const ScoreRow& row : scores_->rows())
            if (!row.waiting && row.leaderboard == leaderboardId) rows.push_back(&row);
        // Best first; an equal score keeps the earlier report ahead.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ScoreRow* a, const ScoreRow* b) { return a->score > b->score; });
        // A negative limit becomes 0 before the cast; -1 as size_t would be huge and let every row
        // through.
        const size_t n = std::min(rows.size(), static_cast<size_t>(std::max(maxEntries, 0)));
        for (size_t i = 0; i < n; ++i)
            best.push_back(
                {rows[i]->player, rows[i]->score, rows[i]->reportedAt, rows[i]->player == player_});
    }
    if (done)
        answer([done = std::move(done), ok, best = std::move(best)]() mutable {
            done(ok, std::move(best));
        });
}

}  // namespace engine
