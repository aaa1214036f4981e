/*
 * Checks one set of board rules against both SQLite and PostgreSQL: ranking, ties, duplicates,
 * refused runs, parallel writers and generated boards. Each test opens a store of its own holding
 * six players without runs, records runs through `recordRun`, and reads the result back through
 * the board queries. A player has one place per board, set by their best accepted score, and most
 * expectations follow from that.
 */
#include <gtest/gtest.h>

#include <thread>

#include "StoreFixture.h"

namespace {

using namespace server;
using servertest::Engine;

// The store is declared after its location and directory, so it is destroyed before them.
class BoardStoreTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        location = std::make_unique<servertest::StoreLocation>(GetParam(), dir.path());
        store = location->open();
        for (int i = 0; i < 6; ++i) {
            // Thirty-one zeros and a letter from a to f make a 32-character id. The last letter
            // gives the player's index, which the concurrency test reads back.
            std::string id = std::string(31, '0') + char('a' + i);
            store->upsertPlayer(id, std::string(32, char('A' + i)), "P" + std::to_string(i), 1000);
            ids.push_back(id);
        }
    }
    // Records one run for the player at this index; `ids.at` throws if there is none. The serial
    // gives each call a new run id and different replay bytes, so no two calls can pass for the
    // same run.
    SubmitOutcome submit(int player, int64_t score, int64_t at, const std::string& board = "all",
                         RunStatus status = RunStatus::Accepted) {
        RunRecord r;
        r.id = "run-" + std::to_string(++serial);
        r.playerId = ids.at(static_cast<size_t>(player));
        r.board = board;
        r.score = score;
        r.claimed = score;
        r.frames = 100;
        r.status = status;
        // Only a rejected run is marked for review and given a reason, the one the review test
        // looks for.
        r.review = status == RunStatus::Rejected;
        r.reason = status == RunStatus::Rejected ? "claimed 99" : "";
        r.submittedAt = at;
        return store->recordRun(r, "replay bytes " + r.id);
    }
    // Reduces rows to name and rank, so one comparison covers both the listing order and the
    // shared ranks.
    std::vector<std::pair<std::string, int64_t>> order(const std::vector<BoardRow>& rows) {
        std::vector<std::pair<std::string, int64_t>> out;
        for (const auto& r : rows) out.emplace_back(r.name, r.rank);
        return out;
    }

    servertest::TempDir dir;
    std::unique_ptr<servertest::StoreLocation> location;
    std::unique_ptr<BoardStore> store;
    std::vector<std::string> ids;
    int serial = 0;
};

// The bests end as P1 50, P3 40, P0 30 and P2 30. A rank is one more than the number of higher
// scores, so both 30s are third.
TEST_P(BoardStoreTest, BestsRanksAndTiesFollowTheScoresOnly) {
    submit(0, 30, 10);
    submit(1, 50, 11);
    submit(2, 30, 12);  // ties P0, reached later: listed after it, same rank
    submit(3, 10, 13);
    submit(0, 20, 14);  // below P0's best: no change
    submit(3, 40, 15);  // raises P3 past the two 30s
    using Rows = std::vector<std::pair<std::string, int64_t>>;
    EXPECT_EQ(order(store->top("all", 10)), (Rows{{"P1", 1}, {"P3", 2}, {"P0", 3}, {"P2", 3}}));
    EXPECT_EQ(store->entries("all"), 4);
    EXPECT_EQ(order(store->top("all", 2)), (Rows{{"P1", 1}, {"P3", 2}}));
    // P2 is fourth in the list but third in rank, so `standing` has to count higher scores and not
    // rows.
    auto me = store->standing("all", ids[2]);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->rank, 3);
    EXPECT_EQ(me->score, 30);
    EXPECT_FALSE(store->standing("all", ids[5]));
    // Neighbours are taken by place in the list: one row on each side of P0, including P2, who
    // shares its rank.
    EXPECT_EQ(order(store->around("all", ids[0], 1)), (Rows{{"P3", 2}, {"P0", 3}, {"P2", 3}}));
    // Nobody stands above P1, and the missing rows are not made up from below: three rows, not
    // five.
    EXPECT_EQ(order(store->around("all", ids[1], 2)), (Rows{{"P1", 1}, {"P3", 2}, {"P0", 3}}));
    // A player without an entry has no neighbours, so the result is empty and not the top of the
    // board.
    EXPECT_TRUE(store->around("all", ids[5], 2).empty());
    // Boards are apart: a daily run is on its day's board only.
    submit(4, 99, 16, "daily:2027-01-02");
    EXPECT_EQ(order(store->top("daily:2027-01-02", 10)), (Rows{{"P4", 1}}));
    EXPECT_EQ(store->entries("all"), 4);
}

// The id decides what counts as the same run: both records carry "same", though their scores
// differ.
TEST_P(BoardStoreTest, TheSameReplayIsOneRunAndRefusedRunsOnlyReachTheReviewList) {
    RunRecord r;
    r.id = "same";
    r.playerId = ids[0];
    r.board = "all";
    r.score = r.claimed = 25;
    r.submittedAt = 5;
    EXPECT_FALSE(store->recordRun(r, "bytes").duplicate);
    RunRecord again = r;
    again.score = 999;  // whatever a second submission says, the stored run answers
    SubmitOutcome second = store->recordRun(again, "bytes");
    EXPECT_TRUE(second.duplicate);
    EXPECT_EQ(second.run.score, 25);
    EXPECT_EQ(store->entries("all"), 1);
    EXPECT_EQ(store->replay("same"), std::optional<std::string>("bytes"));

    // At 80 this run would lead the board if it counted; instead the board keeps its single entry.
    submit(1, 80, 6, "all", RunStatus::Rejected);
    EXPECT_EQ(store->entries("all"), 1);
    auto review = store->reviewList(10);
    // The accepted run is stored as well but is not listed.
    ASSERT_EQ(review.size(), 1u);
    EXPECT_EQ(review[0].playerId, ids[1]);
    EXPECT_EQ(review[0].status, RunStatus::Rejected);
    EXPECT_EQ(review[0].reason, "claimed 99");
}

// Six threads write 90 runs through one store, each for its own player and with its own run ids,
// so any loss or double count comes from the writes running at once.
TEST_P(BoardStoreTest, ConcurrentSubmissionsKeepTheCountsAndBestsConsistent) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int k = 0; k < 15; ++k) {
                RunRecord r;
                r.id = "t" + std::to_string(t) + "-" + std::to_string(k);
                r.playerId = ids[static_cast<size_t>(t)];
                r.board = "all";
                // The scores go up and down, so later runs must not replace a better one: player 0
                // reaches 37 at k = 11 and ends with 4, 11 and 18.
                r.score = r.claimed = (k * 7 + t * 3) % 40;
                r.submittedAt = 100 + k;
                store->recordRun(r, r.id);
            }
        });
    }
    // All writers have to finish before the board is read, or the counts would be those of a
    // moment.
    for (auto& t : threads) t.join();
    auto rows = store->top("all", 10);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(store->entries("all"), 6);
    for (size_t i = 0; i < rows.size(); ++i) {
        int t = static_cast<int>(rows[i].playerId.back() - 'a');
        int64_t best = 0;
        // Repeats the formula used by the threads; the two must change together.
        for (int k = 0; k < 15; ++k) best = std::max<int64_t>(best, (k * 7 + t * 3) % 40);
        EXPECT_EQ(rows[i].score, best) << rows[i].playerId;
        if (i > 0) {
            // Equal neighbours are allowed: players 1 and 5 both end at 38.
            EXPECT_LE(rows[i].score, rows[i - 1].score);
        }
    }
}

TEST_P(BoardStoreTest, SyntheticBoardsRankLikeSubmittedOnes) {
    store->loadSynthetic("bench", 5000, 300);
    EXPECT_EQ(store->entries("bench"), 5000);
    auto top = store->top("bench", 5);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0].rank, 1);
    // The limit of 300 is exclusive, so the best score is 299.
    EXPECT_EQ(top[0].score, 299);
    auto mid = store->around("bench", "syn2500", 2);
    // Two rows on each side plus the player's own, which is therefore at index 2.
    ASSERT_EQ(mid.size(), 5u);
    auto me = store->standing("bench", "syn2500");
    ASSERT_TRUE(me);
    EXPECT_EQ(mid[2].playerId, "syn2500");
    // The rank is compared with `standing` and not with a constant, so two ways of finding it must
    // agree even where scores are shared.
    EXPECT_EQ(mid[2].rank, me->rank);
    for (size_t i = 1; i < mid.size(); ++i) {
        EXPECT_LE(mid[i].score, mid[i - 1].score);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BoardStoreTest, testing::Values(Engine::Sqlite, Engine::Postgres),
                         servertest::engineName);

}  // namespace
