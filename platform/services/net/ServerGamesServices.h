#pragma once
/// The desktop games client with a score server: everything the local client does (sign-in,
/// the local board, achievements) is left to it, and the server's part runs on a worker
/// thread of its own, so no frame ever waits for the network.
///
/// - Runs are sent while the player is signed in (the local client's sign-in); runs of a
///   player who declined wait in the queue. Signing in registers the player's key (PlayerKey) under
///   the server's neutral default name, never the login name.
/// - Every finished run's replay goes into the submission queue first (in the score file),
///   then to the server. A run leaves the queue only once the server has answered it for
///   good (ranked, or refused as unsound); while the server cannot be reached, answers 5xx
///   or asks to slow down, sending is tried again after 2 s, 4 s, ... up to 5 minutes, and
///   at once when another run ends. Runs left at exit are sent at the next launch.
/// - Boards are read on the worker; their answer, like every answer, reaches the game on its
///   main thread through the main-thread queue.
/// - A bad answer (not JSON, wrong types, too large) is one line on stderr, never a crash.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/ForwardingGamesServices.h"
#include "platform/services/local/SubmissionQueue.h"
#include "platform/services/net/PlayerKey.h"
#include "platform/services/net/ScoreServerClient.h"

namespace engine {

class ServerGamesServices final : public ForwardingGamesServices {
public:
    struct Options {
        std::unique_ptr<GamesServices> local;  ///< the local client everything else goes to
        ServerAddress server;
        std::unique_ptr<SubmissionQueue> queue;  ///< null: in memory
        /// Shortest and longest wait before sending again after a failure.
        std::chrono::milliseconds firstRetry{2000}, lastRetry{300000};
    };
    /// Largest replay sent: what the server takes.
    static constexpr size_t kMaxReplayBytes = 256 * 1024;

    ServerGamesServices(Options options, PlayerKey key);
    ~ServerGamesServices() override;

    void setMainThread(std::weak_ptr<MainThreadQueue> queue) override;
    void authenticate(Done done) override;

    bool hasScoreServer() const override { return true; }
    ScoreServerStatus scoreServerStatus() const override;
    void submitReplay(std::string replay, int32_t claimed) override;
    void loadOnlineBoard(OnlineBoardKind kind, std::function<void(OnlineBoard)> done) override;
    void settleBeforeExit(double maxSeconds) override;

    const std::string& playerId() const { return key_.playerId(); }
    const std::string& serverOrigin() const { return origin_; }
    /// Runs not answered yet.
    size_t unsent() const { return queue_->size(); }
    /// Runs the server ranked this session.
    int accepted() const;
    /// The last failure to reach or use the server, in one line; empty after a success.
    std::string lastError() const;

private:
    void run();
    void sendPending();
    void failed(const ScoreServerClient::Answer& a);
    OnlineBoard readBoard(OnlineBoardKind kind);
    void post(std::function<void()> fn);

    PlayerKey key_;
    std::string origin_;
    std::unique_ptr<SubmissionQueue> queue_;
    std::chrono::milliseconds firstRetry_, lastRetry_;
    ScoreServerClient client_;  ///< the worker's alone (but for `stop`)
    std::weak_ptr<MainThreadQueue> mainThread_;
    /// Answers posted to the main thread check it: they may run after this client is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    mutable std::mutex mutex_;
    std::condition_variable wake_, progress_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    bool signedIn_ = false;  ///< the local client's sign-in succeeded: runs may be sent
    bool wantRegister_ = false;
    bool registered_ = false;  ///< the worker's
    std::chrono::steady_clock::time_point nextTry_{};
    std::chrono::milliseconds delay_{0};
    uint64_t failures_ = 0;  ///< attempts that failed, ever
    int accepted_ = 0;
    std::string lastError_;
    std::thread worker_;  ///< last: starts once everything above is set
};

}  // namespace engine
