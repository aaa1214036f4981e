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

/// How a request to share a text was met.
enum class ShareResult {
    Sheet,      ///< handed to the system's share sheet, which takes it from there
    Clipboard,  ///< put on the clipboard (desktop): the game says so
    Failed,     ///< nothing could take it
};

class Device {
public:
    virtual ~Device() = default;
    virtual void openUrl(const std::string& url) = 0;
    virtual void moveTaskToBack() = 0;
    /// A short buzz of `strength` (0..1) for `seconds`; silently nothing without a motor.
    virtual void vibrate(float strength, double seconds) = 0;
    /// Hands a short text on: the phone's share sheet, or the desktop's clipboard.
    virtual ShareResult shareText(const std::string& text) = 0;
};

/// Headless device: records what it was asked to do, with the game time of each buzz and
/// share. Shares count as put on the clipboard, as on the desktop.
class RecordingDevice final : public Device {
public:
    struct Pulse {
        double time;
        float strength;
        double seconds;
    };
    struct Share {
        double time;
        std::string text;
    };
    /// Game seconds now; the engine hands its scaled clock.
    using TimeSource = std::function<double()>;
    explicit RecordingDevice(TimeSource now = {}) : now_(std::move(now)) {
        pulses_.reserve(kMaxLog);  // a frame that buzzes allocates nothing
    }

    void openUrl(const std::string& url) override { opened_.push_back(url); }
    void moveTaskToBack() override { ++backgrounded_; }
    void vibrate(float strength, double seconds) override;
    ShareResult shareText(const std::string& text) override;

    const std::vector<std::string>& opened() const { return opened_; }
    int backgrounded() const { return backgrounded_; }
    /// Buzzes and shares so far, oldest first; beyond kMaxLog they are not logged.
    const std::vector<Pulse>& pulses() const { return pulses_; }
    const std::vector<Share>& shares() const { return shares_; }

    static constexpr size_t kMaxLog = 4096;

private:
    double now() const { return now_ ? now_() : 0.0; }
    TimeSource now_;
    std::vector<std::string> opened_;
    int backgrounded_ = 0;
    std::vector<Pulse> pulses_;
    std::vector<Share> shares_;
};

}  // namespace engine
