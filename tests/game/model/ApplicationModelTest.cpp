/*
 * Pins down the rules of the static game model: how points turn into levels, what a retry keeps,
 * where the totals stop and what the state setters select. Points go in through addScore, which
 * raises the level when a threshold is reached and returns whether it did. The values are static
 * and carry over between tests, so the fixture resets them each time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/model/ApplicationModel.h"

namespace game {
namespace {

class ApplicationModelTest : public ::testing::Test {
protected:
    void SetUp() override { ApplicationModel::resetForNewScene(); }
};

TEST_F(ApplicationModelTest, StartsInStartWithEverythingZero) {
    EXPECT_EQ(ApplicationModel::state(), GameStates::Start);
    EXPECT_EQ(ApplicationModel::score, 0);
    EXPECT_EQ(ApplicationModel::level, 0);
    EXPECT_EQ(ApplicationModel::bonusScore, 0);
    EXPECT_FALSE(ApplicationModel::isPlayingState());
}

TEST_F(ApplicationModelTest, OnePointAtATimeLevelsUpExactlyAtTheThresholds) {
    std::vector<int> levelUps;
    for (int s = 1; s <= 400; ++s) {
        const int before = ApplicationModel::level;
        const bool up = ApplicationModel::addScore(1);
        if (up) levelUps.push_back(ApplicationModel::score);
        EXPECT_GE(ApplicationModel::level, before);
        EXPECT_EQ(up, ApplicationModel::level > before);
    }
    EXPECT_EQ(levelUps, (std::vector<int>{16, 46, 95, 145, 195, 245, 295, 345, 395}));
}

TEST_F(ApplicationModelTest, LevelByScoreTable) {
    struct Case {
        int score, level;
    };
    // From 95 on, the level is 3 + (score - 95) / 50, so 1045 gives 3 + 19 = 22. Pairs such as 15
    // and 16 sit on the two sides of a threshold.
    const Case cases[] = {{0, 0},  {15, 0}, {16, 1},  {45, 1},  {46, 2},
                          {94, 2}, {95, 3}, {144, 3}, {145, 4}, {1045, 22}};
    for (const Case& c : cases) {
        ApplicationModel::RetryGame();
        // Points go in one by one because a single large addScore from level 0 rises just one
        // level and would miss the table's value.
        for (int i = 0; i < c.score; ++i) ApplicationModel::addScore(1);
        EXPECT_EQ(ApplicationModel::level, c.level) << "score " << c.score;
    }
}

TEST_F(ApplicationModelTest, ABigJumpRisesOneLevelPerCallFromTheFirstTwoLevels) {
    // Set directly, so the level stays 0. Adding 50 gives 60, which is worth level 2 but takes two
    // calls to reach; the third finds 60 below 95 and reports no rise.
    ApplicationModel::score = 10;
    EXPECT_TRUE(ApplicationModel::addScore(50));
    EXPECT_EQ(ApplicationModel::level, 1);
    EXPECT_TRUE(ApplicationModel::addScore(0));
    EXPECT_EQ(ApplicationModel::level, 2);
    EXPECT_FALSE(ApplicationModel::addScore(0));
}

TEST_F(ApplicationModelTest, RetryGameKeepsTheBonusBalance) {
    ApplicationModel::SetState2Playing();
    ApplicationModel::bonusScore = 42;
    for (int i = 0; i < 50; ++i) ApplicationModel::addScore(1);
    ApplicationModel::RetryGame();
    EXPECT_EQ(ApplicationModel::score, 0);
    EXPECT_EQ(ApplicationModel::level, 0);
    EXPECT_EQ(ApplicationModel::state(), GameStates::Start);
    EXPECT_EQ(ApplicationModel::bonusScore, 42);
}

TEST_F(ApplicationModelTest, BalanceAndScoreStopAtTheirLimits) {
    struct Case {
        int balance, add, after;
    };
    // Signed overflow is undefined in C++, so the sum has to be held at the limit: INT_MAX + 1
    // stays INT_MAX and INT_MIN - 1 stays INT_MIN, while -5 + 3 is an ordinary -2.
    const Case cases[] = {{INT_MAX - 1, 1, INT_MAX},   {INT_MAX, 1, INT_MAX},
                          {INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, -1, INT_MIN},
                          {INT_MIN, 1, INT_MIN + 1},   {-5, 3, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " + " + std::to_string(c.add));
        ApplicationModel::bonusScore = c.balance;
        ApplicationModel::addBonus(c.add);
        EXPECT_EQ(ApplicationModel::bonusScore, c.after);
    }
    ApplicationModel::score = INT_MAX - 1;
    ApplicationModel::addScore(5);
    EXPECT_EQ(ApplicationModel::score, INT_MAX);
    // One call may not climb all the way, so zero points are added until no rise is left; only
    // then is the level read below the last one.
    while (ApplicationModel::addScore(0)) {
    }
    const int level = ApplicationModel::level;
    EXPECT_FALSE(ApplicationModel::addScore(1)) << "no level past the last";
    EXPECT_EQ(ApplicationModel::level, level);
}

TEST_F(ApplicationModelTest, StatePredicates) {
    ApplicationModel::SetState2Playing();
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_FALSE(ApplicationModel::isGameOverState());
    ApplicationModel::SetState2GameOver();
    EXPECT_FALSE(ApplicationModel::isPlayingState());
    EXPECT_TRUE(ApplicationModel::isGameOverState());
    ApplicationModel::SetState2GamePause();
    EXPECT_FALSE(ApplicationModel::isPlayingState());
    EXPECT_EQ(ApplicationModel::state(), GameStates::Pause);
}

}  // namespace
}  // namespace game
