/*
 * Sends queued runs to the score server and fetches boards on one worker thread, while the local
 * services keep doing the sign-in. Callers change state under `mutex_` and signal `wake_`; `run`
 * then takes board jobs first and calls `sendPending` once the player is signed in and `nextTry_`
 * has come. `sendPending` registers the key, submits the runs and removes those with a final
 * answer, while `failed` sets the next wait. `progress_` tells a settling exit that something
 * moved. Network calls are made with `mutex_` released, so the main thread is not held up by them.
 */
#include "platform/services/net/ServerGamesServices.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/io/WarnOnce.h"
#include "platform/services/MainThreadQueue.h"

namespace engine {

namespace {

/// Rows the screen shows: the top ten, and the rows just above and below the player.
constexpr int kTopRows = 10;
constexpr int kAroundRows = 1;
/// Most rows read from one answer (the server gives at most 100).
constexpr size_t kMaxRows = 100;

long long unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool intMember(const nlohmann::json& j, const char* key, int64_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
}

// The limit counts bytes, not characters. `out` is overwritten even when the text is too long, so
// use it just after a true result.
bool stringMember(const nlohmann::json& j, const char* key, std::string& out, size_t maxBytes) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return out.size() <= maxBytes;
}

/// The rows of a board answer; false when they are not rows of a board.
bool readRows(const nlohmann::json& body, const std::string& me,
              std::vector<LeaderboardEntry>& rows) {
    auto it = body.find("rows");
    if (it == body.end() || !it->is_array() || it->size() > kMaxRows) return false;
    for (const nlohmann::json& r : *it) {
        if (!r.is_object()) return false;
        LeaderboardEntry e;
        std::string id;
        if (!intMember(r, "rank", e.rank) || !intMember(r, "score", e.score) ||
            !stringMember(r, "name", e.player, 256) || !stringMember(r, "player_id", id, 64))
            return false;
        intMember(r, "achieved_at", e.reportedAt);
        e.currentPlayer = id == me;
        rows.push_back(std::move(e));
    }
    return true;
}

// Status 502 puts a reply that does not fit the request on the same path as a server fault, so the
// runs stay queued and are tried again.
ScoreServerClient::Answer badAnswer(std::string why) {
    ScoreServerClient::Answer a;
    a.status = 502;
    a.error = std::move(why);
    return a;
}

}  // namespace

// The worker starts inside this list and uses the lock, queue and client at once, so `worker_`
// must be declared after the members `run` reaches. `client_` keeps a reference to its key, hence
// `key_` and not the moved-from parameter.
ServerGamesServices::ServerGamesServices(Options options, PlayerKey key)
    : ForwardingGamesServices(std::move(options.local)),
      key_(std::move(key)),
      origin_(options.server.origin),
      queue_(options.queue ? std::move(options.queue) : std::make_unique<SubmissionQueue>()),
      firstRetry_(options.firstRetry),
      lastRetry_(options.lastRetry),
      client_(options.server, key_),
      delay_(firstRetry_),
      worker_([this] { run(); }) {}

ServerGamesServices::~ServerGamesServices() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // `stop_` is set by now, so `failed` stays quiet about the request cut short here; without
    // this call the join could wait out a timeout.
    client_.stop();
    worker_.join();
}

void ServerGamesServices::setMainThread(std::weak_ptr<MainThreadQueue> queue) {
    {
        std::lock_guard lock(mutex_);
        mainThread_ = queue;
    }
    ForwardingGamesServices::setMainThread(std::move(queue));
}

void ServerGamesServices::post(std::function<void()> fn) {
    std::weak_ptr<MainThreadQueue> weak;
    {
        std::lock_guard lock(mutex_);
        weak = mainThread_;
    }
    if (auto queue = weak.lock()) queue->post(std::move(fn));
}

void ServerGamesServices::authenticate(Done done) {
    // The sign-in may finish after this object is gone; the expired token then keeps the callback
    // off `this`, and just `done` is called.
    std::weak_ptr<int> alive = alive_;
    inner().authenticate([this, alive, done = std::move(done)](bool ok) {
        if (ok && !alive.expired()) {
            {
                std::lock_guard lock(mutex_);
                signedIn_ = true;
                wantRegister_ = true;
                nextTry_ = {};
            }
            wake_.notify_all();
        }
        if (done) done(ok);
    });
}

void ServerGamesServices::submitReplay(std::string replay, int32_t claimed) {
    if (replay.size() > kMaxReplayBytes) {
        warnOnce("duohop: a run too long for the score server (" + std::to_string(replay.size()) +
                 " bytes) was not sent");
        return;
    }
    if (!queue_->add(std::move(replay), claimed, unixNow()))
        warnOnce("duohop: the score server's queue is full of better runs; this one was not kept");
    {
        std::lock_guard lock(mutex_);
        nextTry_ = {};  // a new run is worth another try now
    }
    wake_.notify_all();
}

void ServerGamesServices::loadOnlineBoard(OnlineBoardKind kind,
                                          std::function<void(OnlineBoard)> done) {
    {
        std::lock_guard lock(mutex_);
        // Runs on the worker, where the request may block, and hands the result back through
        // `post`. Jobs still waiting when `stop_` is set are dropped and their `done` is not
        // called.
        jobs_.push_back([this, kind, done = std::move(done)]() mutable {
            OnlineBoard board = readBoard(kind);
            if (done)
                post([done = std::move(done), board = std::move(board)]() mutable {
                    done(std::move(board));
                });
        });
    }
    wake_.notify_all();
}

void ServerGamesServices::settleBeforeExit(double maxSeconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(maxSeconds));
    std::unique_lock lock(mutex_);
    // Just a failure from here on ends the wait: with 3 counted so far, the next one makes 4 and
    // the exit goes ahead without using up its time.
    const uint64_t failuresBefore = failures_;
    nextTry_ = {};
    wake_.notify_all();
    // Until everything is answered, the server fails once more, or time is up.
    progress_.wait_until(lock, deadline, [&] {
        return queue_->size() == 0 || failures_ != failuresBefore || stop_ || !signedIn_;
    });
}

ScoreServerStatus ServerGamesServices::scoreServerStatus() const {
    ScoreServerStatus st;
    st.server = origin_;
    st.playerId = key_.playerId();
    st.unsent = static_cast<int64_t>(queue_->size());
    std::lock_guard lock(mutex_);
    st.accepted = accepted_;
    st.lastError = lastError_;
    return st;
}

int ServerGamesServices::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::string ServerGamesServices::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void ServerGamesServices::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Boards come ahead of runs and need no sign-in, so a screen can fill while the next send
        // is still waiting.
        if (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        const bool work = signedIn_ && (wantRegister_ || queue_->size() > 0);
        if (work && std::chrono::steady_clock::now() >= nextTry_) {
            lock.unlock();
            sendPending();
            lock.lock();
            progress_.notify_all();
            continue;
        }
        // Work that is not due sleeps until the retry time or a signal, and with no work just a
        // signal counts. The loop then tests everything afresh, so a spurious wake-up does no
        // harm.
        if (work)
            wake_.wait_until(lock, nextTry_);
        else
            wake_.wait(lock);
    }
    progress_.notify_all();
}

void ServerGamesServices::failed(const ScoreServerClient::Answer& a) {
    std::lock_guard lock(mutex_);
    // Being asked to slow down is no failure to reach the server: a settling exit waits on.
    if (a.status != 429) ++failures_;
    if (stop_) return;  // the request was cut short on the way out
    if (lastError_ != a.error) std::fprintf(stderr, "duohop: score server: %s\n", a.error.c_str());
    lastError_ = a.error;
    // Asked to slow down: as long as asked. Otherwise twice as long as last time.
    std::chrono::milliseconds wait = delay_;
    // With a first retry of 5 s and a last of 60 s, failures wait 5, 10, 20, 40 and then 60 s. A
    // 429 leaves `delay_` alone and waits the server's seconds, but not less than 2.5 s.
    if (a.status == 429) {
        wait = std::max(firstRetry_ / 2, std::chrono::milliseconds(1000 * a.retryAfter));
    } else {
        delay_ = std::min(lastRetry_, delay_ * 2);
    }
    nextTry_ = std::chrono::steady_clock::now() + wait;
}

void ServerGamesServices::sendPending() {
    // `registered_` is used without the lock, so it has to stay with the worker thread.
    if (!registered_) {
        ScoreServerClient::Answer a = client_.registerPlayer(unixNow());
        std::string id;
        if (a.status == 200 &&
            !(stringMember(a.body, "player_id", id, 64) && id == key_.playerId()))
            a = badAnswer("the score server's answer to the sign-in names another player");
        if (a.status != 200) return failed(a);
        registered_ = true;
        std::lock_guard lock(mutex_);
        wantRegister_ = false;
    }
    // A copy, so `add` can go on during the requests; a run queued meanwhile is sent in the next
    // pass.
    for (const Submission& s : queue_->pending()) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        ScoreServerClient::Answer a = client_.submitRun(s.replay);
        // Only an answer about this very run counts: anything else leaves it queued.
        std::string run;
        if (a.status == 200 &&
            !(stringMember(a.body, "run_id", run, 64) && run == sha256HexOf(s.replay)))
            a = badAnswer("the score server's answer to a run is about another run");
        // Nothing final was said about this run, so the pass ends here with it and the ones after
        // it still queued.
        if (a.status == 0 || a.status == 429 || a.status >= 500) return failed(a);
        if (a.status == 404) {
            // The server no longer knows the player (a new database): register again.
            registered_ = false;
            return failed(a);
        }
        if (a.status != 200) {
            // Refused for good (damaged, another version's rules, a score it does not reach):
            // sending it again would be refused again.
            std::fprintf(stderr, "duohop: the score server refused a run: %s\n", a.error.c_str());
        }
        // Accepted and refused runs both leave. A full queue may have given this one up already,
        // and `remove` ignores a key it cannot find.
        queue_->remove(s.key);
        std::lock_guard lock(mutex_);
        if (a.status == 200) ++accepted_;
        progress_.notify_all();
    }
    // Reached when each run in the copy got a final answer, refusals included, so the backoff
    // starts over.
    std::lock_guard lock(mutex_);
    delay_ = firstRetry_;
    if (!lastError_.empty()) std::fprintf(stderr, "duohop: score server: reached again\n");
    lastError_.clear();
}

OnlineBoard ServerGamesServices::readBoard(OnlineBoardKind kind) {
    const std::string name = kind == OnlineBoardKind::Daily ? "daily" : "all";
    OnlineBoard board;
    board.unsent = static_cast<int64_t>(queue_->size());
    ScoreServerClient::Answer top = client_.top(name, kTopRows);
    if (top.status != 200) {
        board.error = top.error;
        return board;
    }
    if (!intMember(top.body, "entries", board.entries) ||
        !readRows(top.body, key_.playerId(), board.top)) {
        board.error = "the score server's board is not one the game can read";
        warnOnce("duohop: score server: " + board.error);
        return board;
    }
    ScoreServerClient::Answer around = client_.around(name, kAroundRows);
    if (around.status == 200) {
        if (!readRows(around.body, key_.playerId(), board.around)) {
            board.error = "the score server's board is not one the game can read";
            warnOnce("duohop: score server: " + board.error);
            return board;
        }
        // The player's own row, found by id in `readRows`, gives rank and best; on a 404 both keep
        // their defaults.
        for (const LeaderboardEntry& e : board.around)
            if (e.currentPlayer) board.rank = e.rank, board.best = e.score;
    } else if (around.status != 404) {  // 404: no run of the player's on this board yet
        board.error = around.error;
        return board;
    }
    // Set last: an early return may leave rows in `top`, so callers should go by `ok`.
    board.ok = true;
    return board;
}

}  // namespace engine
