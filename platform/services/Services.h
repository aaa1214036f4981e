#pragma once
/// Services outside the engine: the platform's games service (sign-in, leaderboards) and
/// the device (open a link, send the app to the background). Every call returns at once;
/// results arrive through callbacks. The desktop forms below keep a log instead of talking
/// to a real service, so runs and tests can see what was asked.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GamesServices {
public:
    virtual ~GamesServices() = default;
    virtual void initialize() = 0;
    virtual void authenticate(std::function<void(bool)> done) = 0;
    virtual bool isAuthenticated() const = 0;
    virtual void reportScore(const std::string& leaderboardId, int64_t score,
                             std::function<void(bool)> done) = 0;
    virtual void reportProgress(const std::string& achievementId, double percent,
                                std::function<void(bool)> done) = 0;
    /// Adds steps to an incremental achievement (a client call of its own on Android).
    virtual void incrementAchievement(const std::string& achievementId, int steps,
                                      std::function<void(bool)> done) = 0;
    virtual void showLeaderboards() = 0;
    virtual void showAchievements() = 0;
};

/// Desktop games service: nobody to sign in to; every request is recorded.
class LocalGamesServices final : public GamesServices {
public:
    struct Report {
        std::string leaderboardId;
        int64_t score;
    };
    void initialize() override { initialized_ = true; }
    void authenticate(std::function<void(bool)> done) override;
    bool isAuthenticated() const override { return false; }
    void reportScore(const std::string& id, int64_t score, std::function<void(bool)> done) override;
    void reportProgress(const std::string&, double, std::function<void(bool)> done) override;
    void incrementAchievement(const std::string&, int, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void showLeaderboards() override { ++leaderboardViews_; }
    void showAchievements() override {}

    bool initialized() const { return initialized_; }
    int signInAttempts() const { return signInAttempts_; }
    const std::vector<Report>& reports() const { return reports_; }
    int leaderboardViews() const { return leaderboardViews_; }

private:
    bool initialized_ = false;
    int signInAttempts_ = 0;
    std::vector<Report> reports_;
    int leaderboardViews_ = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual void openUrl(const std::string& url) = 0;
    virtual void moveTaskToBack() = 0;
};

/// Headless device: records what it was asked to do.
class RecordingDevice final : public Device {
public:
    void openUrl(const std::string& url) override { opened_.push_back(url); }
    void moveTaskToBack() override { ++backgrounded_; }
    const std::vector<std::string>& opened() const { return opened_; }
    int backgrounded() const { return backgrounded_; }

private:
    std::vector<std::string> opened_;
    int backgrounded_ = 0;
};

}  // namespace engine
