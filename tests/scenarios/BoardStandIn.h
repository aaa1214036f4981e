#pragma once
// A games client for the leaderboard screen's tests: the desktop client for everything else,
// and a score server's boards that the test sets, answered through the main-thread queue as
// the real client's are (or held back, to answer late). The real client and server meet in
// tests/server/.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/services/ForwardingGamesServices.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/local/LocalGamesServices.h"

namespace scenario {

class BoardStandIn final : public engine::ForwardingGamesServices {
public:
    explicit BoardStandIn(std::unique_ptr<engine::LocalGamesServices> local)
        : ForwardingGamesServices(std::move(local)) {}

    /// What the next board requests are answered with, by board.
    engine::OnlineBoard allTime, daily;
    /// Hold answers until `release` (a slow network).
    bool hold = false;
    /// The boards asked for, in order.
    std::vector<engine::OnlineBoardKind> asked;

    /// Answers the held requests now, oldest first.
    void release() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& fn : held) post(std::move(fn));
    }

    void setMainThread(std::weak_ptr<engine::MainThreadQueue> queue) override {
        queue_ = queue;
        ForwardingGamesServices::setMainThread(std::move(queue));
    }

    bool hasScoreServer() const override { return true; }
    void loadOnlineBoard(engine::OnlineBoardKind kind,
                         std::function<void(engine::OnlineBoard)> done) override {
        asked.push_back(kind);
        engine::OnlineBoard b = kind == engine::OnlineBoardKind::Daily ? daily : allTime;
        auto answer = [done = std::move(done), b = std::move(b)] { done(b); };
        if (hold)
            held_.push_back(std::move(answer));
        else
            post(std::move(answer));
    }

    /// A board of `entries` players scoring 99998, 99997, ... (five digits at most, more than
    /// anyone reaches): the top ten, and the rows about the player at `myRank` (0: no run);
    /// `names` names the players by rank.
    static engine::OnlineBoard board(int entries, int myRank,
                                     const std::function<std::string(int)>& names) {
        engine::OnlineBoard b;
        b.ok = true;
        b.entries = entries;
        auto row = [&](int rank) {
            engine::LeaderboardEntry e;
            e.rank = rank;
            e.player = names(rank);
            e.score = std::max(1, 99999 - rank);
            e.reportedAt = 1798848000;  // 2027-01-02
            e.currentPlayer = rank == myRank;
            return e;
        };
        for (int r = 1; r <= std::min(entries, 10); ++r) b.top.push_back(row(r));
        if (myRank > 0) {
            b.rank = myRank;
            b.best = std::max(1, 99999 - myRank);
            for (int r = std::max(1, myRank - 1); r <= std::min(entries, myRank + 1); ++r)
                b.around.push_back(row(r));
        }
        return b;
    }

private:
    void post(std::function<void()> fn) {
        if (auto q = queue_.lock()) q->post(std::move(fn));
    }
    std::weak_ptr<engine::MainThreadQueue> queue_;
    std::vector<std::function<void()>> held_;
};

}  // namespace scenario
