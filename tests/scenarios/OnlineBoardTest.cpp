// The leaderboard screen with a score server's boards: the top ten, the player's rank, the rows
// about a player outside the ten, the two tabs, late and failed answers.

#include <gtest/gtest.h>

#include <string>

#include "game/ui/LeaderboardLayer.h"
#include "scenarios/BoardStandIn.h"
#include "scenarios/GameFixture.h"

namespace scenario {
namespace {

using engine::OnlineBoardKind;

std::string nameOf(int rank) {
    return "Racer " + std::to_string(rank);
}

class OnlineBoard : public GameFixture {
protected:
    void SetUp() override { scoreServer_ = true; }
    // The cast is to a reference, so a game started with another service throws std::bad_cast
    // here.
    BoardStandIn& server() { return dynamic_cast<BoardStandIn&>(engine().games()); }
    /// Runs frames until every answer posted so far has arrived (each at a frame's start).
    void settle() {
        // Ten frames is the limit, so an answer that never lands ends in a failed expectation
        // rather than a hang. With nothing pending, no frame runs.
        for (int i = 0; i < 10 && engine().mainThread()->pending() > 0; ++i) frames(1);
    }
    void open() {
        press("RankButton");
        settle();
    }
};

TEST_F(OnlineBoard, APlayerOutsideTheTopTenSeesTheTenThenTheRowsAboutTheirOwn) {
    boot();
    server().allTime = BoardStandIn::board(50, 42, nameOf);
    server().allTime.unsent = 2;
    open();
    // Comparing the whole list also proves that opening sends one request and leaves the daily
    // board alone.
    ASSERT_EQ(server().asked, std::vector<OnlineBoardKind>{OnlineBoardKind::AllTime});
    EXPECT_TRUE(visible("LeaderboardTabs"));
    EXPECT_FALSE(visible("LeaderboardStatus"));
    EXPECT_EQ(text("LeaderboardRank"), "Your rank: 42 of 50 \xC2\xB7 2 to send");
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(visible("LeaderboardRow" + n));
        EXPECT_EQ(text("LeaderboardRank" + n), n);
        EXPECT_EQ(text("LeaderboardPlayer" + n), nameOf(i));
        EXPECT_FALSE(visible("LeaderboardRowMark" + n));
    }
    EXPECT_TRUE(visible("LeaderboardAroundGap"));
    // The slots hold the ranks from one above to one below the player, here 42 - 1 to 42 + 1, so
    // index 1 is the player's own row.
    const char* ranks[] = {"41", "42", "43"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = "Around" + std::to_string(i + 1);
        ASSERT_TRUE(visible("LeaderboardRow" + n));
        EXPECT_EQ(text("LeaderboardRank" + n), ranks[i]);
        EXPECT_EQ(visible("LeaderboardRowMark" + n), i == 1) << "only the player's row is lit";
    }
    EXPECT_EQ(text("LeaderboardScoreAround2"), "99957");
    EXPECT_EQ(text("LeaderboardDateAround2"), "2027-01-02");
}

TEST_F(OnlineBoard, TheRowsAboutThePlayerShowOnlyWhatTheTopTenDoesNot) {
    struct Case {
        int entries, rank;
        // In order: the row above the player, the player's own, the row below. For rank 11 the row
        // above is rank 10, already in the top ten, so the first slot stays hidden.
        std::vector<bool> around;  ///< which of the three slots show
    } cases[] = {
        {50, 4, {false, false, false}},  // among the ten: lit there, nothing below
        {50, 11, {false, true, true}},   // just below: the row above is the tenth
        {12, 12, {true, true, false}},   // last: nobody below
        {50, 0, {false, false, false}},  // no run yet
    };
    boot();
    // One boot serves all cases, so rows must also disappear again: slot 3 shows for rank 11 of 50
    // and has to be hidden for rank 12 of 12.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rank " << c.rank << " of " << c.entries);
        server().allTime = BoardStandIn::board(c.entries, c.rank, nameOf);
        open();
        // The middle slot is the player's own, shown exactly when the rank lies beyond ten, so it
        // also decides the gap.
        EXPECT_EQ(visible("LeaderboardAroundGap"), c.around[1]) << "the dots go with the rows";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(visible("LeaderboardRowAround" + std::to_string(i + 1)), c.around[i]) << i;
        if (c.rank > 0 && c.rank <= 10) {
            EXPECT_TRUE(visible("LeaderboardRowMark" + std::to_string(c.rank)));
        }
        if (c.rank == 0) {
            EXPECT_EQ(text("LeaderboardRank"), "No run of yours on the board yet");
        }
        press("LeaderboardCloseButton");
    }
}

TEST_F(OnlineBoard, TheDailyTabAsksForTodaysBoardAndALateAnswerForTheOtherTabIsDropped) {
    boot();
    server().allTime = BoardStandIn::board(30, 0, nameOf);
    server().daily = BoardStandIn::board(3, 2, [](int r) { return "Daily " + std::to_string(r); });
    // Holding the answers keeps the all-time request open while the tab changes, so both are
    // outstanding at once.
    server().hold = true;
    open();
    EXPECT_EQ(text("LeaderboardStatus"), "Loading\xE2\x80\xA6");
    press("LeaderboardDailyTab");
    server().release();  // the all-time answer first, then the daily one
    settle();
    ASSERT_EQ(server().asked.size(), 2u);
    EXPECT_EQ(server().asked[1], OnlineBoardKind::Daily);
    EXPECT_EQ(text("LeaderboardPlayer1"), "Daily 1");
    // The daily board has three entries and the all-time board thirty, so a fourth row could only
    // come from the wrong board.
    EXPECT_FALSE(visible("LeaderboardRow4"));
    EXPECT_EQ(text("LeaderboardRank"), "Your rank: 2 of 3");
    // Opened again, the screen stays on the tab last chosen.
    server().hold = false;
    press("LeaderboardCloseButton");
    open();
    EXPECT_EQ(server().asked.back(), OnlineBoardKind::Daily);
    press("LeaderboardAllTimeTab");
    settle();
    EXPECT_EQ(text("LeaderboardPlayer1"), "Racer 1");
}

TEST_F(OnlineBoard, AServerThatCannotBeReachedSaysSoAndWhetherRunsWait) {
    boot();
    for (int unsent : {0, 3}) {
        SCOPED_TRACE(unsent);
        server().allTime = engine::OnlineBoard{};
        server().allTime.error = "the score server cannot be reached (Connection)";
        server().allTime.unsent = unsent;
        open();
        EXPECT_TRUE(visible("LeaderboardStatus"));
        EXPECT_NE(text("LeaderboardStatus").find("cannot be reached"), std::string::npos);
        // Compares two truths: the word must be absent with 0 runs waiting and present with 3.
        EXPECT_EQ(text("LeaderboardStatus").find("kept") != std::string::npos, unsent > 0);
        EXPECT_FALSE(visible("LeaderboardRank"));
        EXPECT_FALSE(visible("LeaderboardRow1"));
        press("LeaderboardCloseButton");
    }
}

TEST_F(OnlineBoard, NamesFromTheServerAreShownEscapedAndCut) {
    boot();
    // The first name carries a terminal escape sequence and U+202E, which reverses text direction;
    // the second is 40 bytes long, to test the cut.
    server().allTime = BoardStandIn::board(2, 0, [](int r) {
        return r == 1 ? std::string("Eve\x1b[2J\xE2\x80\xAEwin") : std::string(40, 'W');
    });
    open();
    EXPECT_EQ(text("LeaderboardPlayer1").find('\x1b'), std::string::npos);
    EXPECT_EQ(text("LeaderboardPlayer1").find("\xE2\x80\xAE"), std::string::npos);
    // Sizes are in bytes, and the ellipsis takes three in UTF-8.
    EXPECT_LE(text("LeaderboardPlayer2").size(),
              game::LeaderboardLayer::MAX_ONLINE_NAME_BYTES + 3);  // and the ellipsis
}

}  // namespace
}  // namespace scenario
