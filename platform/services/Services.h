#pragma once
/// Services outside the engine: the platform's games service (sign-in, leaderboards,
/// achievements) and the device (open a link, send the app to the background, toasts, the
/// game's Android plug-in). Every call returns at once; results arrive through callbacks that
/// run on the game's main thread (the engine drains the answers once per frame).
///
/// The desktop games client (local/LocalGamesServices.h) keeps scores in a file of its own;
/// the desktop devices show toasts in the game and record what they were asked, so runs and
/// tests can see it. Android's forms live in jni/.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class MainThreadQueue;

/// One row of a leaderboard as the service ranks it.
struct LeaderboardEntry {
    std::string player;  ///< the player's display name
    int64_t score = 0;
    int64_t reportedAt = 0;      ///< when it was reported: seconds since 1970 on the wall clock
    bool currentPlayer = false;  ///< reported by the player signed in now
    int64_t rank = 0;            ///< the board's rank (equal scores share one); 0: by position
};

/// The boards a score server keeps: every run, and today's daily run (UTC).
enum class OnlineBoardKind { AllTime, Daily };

/// One board as a score server answered it, for the leaderboard screen.
struct OnlineBoard {
    bool ok = false;
    std::string error;                     ///< one line when !ok
    std::vector<LeaderboardEntry> top;     ///< the first rows, best first
    std::vector<LeaderboardEntry> around;  ///< the rows about the player, the player's among them
    int64_t rank = 0;                      ///< the player's rank; 0: no run on this board yet
    int64_t best = 0;                      ///< the player's best on it
    int64_t entries = 0;                   ///< players on the board
    int64_t unsent = 0;                    ///< the player's runs still waiting to be sent
};

/// Where a score server client stands, for state dumps and tests.
struct ScoreServerStatus {
    std::string server;     ///< scheme://host:port
    std::string playerId;   ///< the id the server knows the player by
    int64_t unsent = 0;     ///< runs not answered yet
    int64_t accepted = 0;   ///< runs the server ranked this session
    std::string lastError;  ///< the last failure, one line; empty after a success
};

/// Screens a games service shows. A client with no screens of its own (the desktop one) asks
/// the game to draw them through `setScreenPresenter`.
enum class ServiceScreen { Leaderboards, Achievements };

class GamesServices {
public:
    using Done = std::function<void(bool ok)>;
    using ScoresDone = std::function<void(bool ok, std::vector<LeaderboardEntry> best)>;

    virtual ~GamesServices() = default;
    /// The queue through which the client's answers reach the main thread; set by the engine
    /// before any call. Clients that are handed it at construction ignore this.
    virtual void setMainThread(std::weak_ptr<MainThreadQueue> queue) { (void)queue; }
    virtual void initialize() = 0;
    virtual void authenticate(Done done) = 0;
    virtual bool isAuthenticated() const = 0;
    virtual void reportScore(const std::string& leaderboardId, int64_t score, Done done) = 0;
    virtual void reportProgress(const std::string& achievementId, double percent, Done done) = 0;
    /// Adds steps to an incremental achievement (a client call of its own on Android).
    virtual void incrementAchievement(const std::string& achievementId, int steps, Done done) = 0;
    virtual void showLeaderboards() = 0;
    virtual void showAchievements() = 0;

    /// The best `maxEntries` scores of a leaderboard, best first (ties: the earlier report
    /// first), for a leaderboard drawn by the game. Fails while signed out.
    virtual void loadTopScores(const std::string& leaderboardId, int maxEntries,
                               ScoresDone done) = 0;
    /// Where a client without screens of its own sends its screen requests (on the main
    /// thread). Clients that draw their own screens ignore it.
    virtual void setScreenPresenter(std::function<void(ServiceScreen)> present) { (void)present; }
    /// Why reported scores are not being saved, in a few words for the save notice; empty
    /// while they are (and always for a client that keeps nothing itself).
    virtual std::string saveFailure() const { return {}; }

    /// Whether a score server keeps the boards (the leaderboard screen shows its boards).
    virtual bool hasScoreServer() const { return false; }
    virtual ScoreServerStatus scoreServerStatus() const { return {}; }
    /// Hands a finished run's replay file, which claims `claimed` points, to the score server:
    /// it replays the run and ranks the score it reaches. Kept until the server has answered;
    /// nothing without a server.
    virtual void submitReplay(std::string replay, int32_t claimed) {
        (void)replay;
        (void)claimed;
    }
    /// A board of the score server; fails without one.
    virtual void loadOnlineBoard(OnlineBoardKind kind, std::function<void(OnlineBoard)> done);
    /// Before the process ends: gives runs still being sent up to `maxSeconds` to arrive
    /// (the rest stay kept for the next launch).
    virtual void settleBeforeExit(double maxSeconds) { (void)maxSeconds; }
    /// The client a wrapper leaves everything local to (the score server's client forwards to
    /// the desktop one); null for the others.
    virtual const GamesServices* forwardsTo() const { return nullptr; }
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

    /// Opens `url` with the operating system, unless its scheme is not `market:` or `https:`:
    /// such a link is refused with one warning line on stderr and never reaches the system.
    /// Returns whether it was handed on (not whether anything opened).
    bool openUrl(const std::string& url);
    /// Whether `openUrl` hands `url` on: its scheme (case-insensitive) is market or https.
    static bool allowedLink(const std::string& url);

    /// Whether a store app takes `market:` links here (a phone). Elsewhere the game opens the
    /// store's https page instead.
    virtual bool opensStoreLinks() const { return false; }
    /// Whether the game is played with a keyboard at hand (a desktop): screens name the keys.
    virtual bool hasKeyboard() const { return false; }
    virtual void moveTaskToBack() = 0;
    /// A short buzz of `strength` (0..1) for `seconds`; silently nothing without a motor.
    virtual void vibrate(float strength, double seconds) = 0;
    /// Hands a short text on: the phone's share sheet, or the desktop's clipboard.
    virtual ShareResult shareText(const std::string& text) = 0;
    /// A short notice over the game ("Copied"); Android shows its own toast.
    virtual void showToast(const std::string& text) = 0;
    /// Starts `activityClass` through the static `launchActivity(String, Activity)` of the
    /// game's plug-in class `launcherClass`.
    virtual void launchPluginActivity(const std::string& launcherClass,
                                      const std::string& activityClass) = 0;
    /// Where a device without toasts of its own shows them: the game's toast.
    virtual void setToastPresenter(std::function<void(const std::string&)> present) {
        (void)present;
    }

protected:
    /// Opens a link already checked by `openUrl`.
    virtual void openCheckedUrl(const std::string& url) = 0;
};

/// What a desktop device does alike in the window and headless: toasts go to the game's toast
/// (the plug-in is Android-only, so its call says so in a toast), and every request is
/// recorded for the state dump.
class DesktopDevice : public Device {
public:
    bool hasKeyboard() const override { return true; }
    static constexpr const char* kNoPluginToast = "The plug-in is not available here";

    void moveTaskToBack() override;
    void showToast(const std::string& text) override;
    void launchPluginActivity(const std::string& launcherClass,
                              const std::string& activityClass) override;
    void setToastPresenter(std::function<void(const std::string&)> present) override {
        present_ = std::move(present);
    }

    const std::vector<std::string>& opened() const { return opened_; }
    int backgrounded() const { return backgrounded_; }
    const std::vector<std::string>& toasts() const { return toasts_; }
    /// Plug-in launches asked for, as "launcherClass activityClass".
    const std::vector<std::string>& pluginLaunches() const { return pluginLaunches_; }

protected:
    void openCheckedUrl(const std::string& url) override;
    /// The window's part: open the link, minimise. Headless does nothing beyond recording.
    virtual void systemOpenUrl(const std::string& url) { (void)url; }
    virtual void systemMoveToBack() {}

private:
    std::function<void(const std::string&)> present_;
    std::vector<std::string> opened_;
    int backgrounded_ = 0;
    std::vector<std::string> toasts_;
    std::vector<std::string> pluginLaunches_;
};

/// Headless device: records what it was asked to do, with the game time of each buzz and
/// share. Shares count as put on the clipboard, as on the desktop.
class RecordingDevice final : public DesktopDevice {
public:
    /// Set to stand in for a phone whose store app takes market: links.
    bool storeApp = false;
    bool opensStoreLinks() const override { return storeApp; }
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

    void vibrate(float strength, double seconds) override;
    ShareResult shareText(const std::string& text) override;

    /// Buzzes and shares so far, oldest first; beyond kMaxLog they are not logged.
    const std::vector<Pulse>& pulses() const { return pulses_; }
    const std::vector<Share>& shares() const { return shares_; }

    static constexpr size_t kMaxLog = 4096;

private:
    double now() const { return now_ ? now_() : 0.0; }
    TimeSource now_;
    std::vector<Pulse> pulses_;
    std::vector<Share> shares_;
};

}  // namespace engine
