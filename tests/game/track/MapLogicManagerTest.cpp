// The lane pattern generator: queue contents after init, the difficult-band rule and the rule
// against three equal types in a row, checked over long seeded runs.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/track/MapLogicManager.h"
#include "platform/time/Random.h"

namespace game {
namespace {

int newest(const ListQueue<TypeItem>& q) {
    return q[q.Count() - 1]->type;
}

TEST(MapLogicManagerTest, ConstructedWithSixTypesAndNoQueues) {
    MapLogicManager logic;
    EXPECT_EQ(logic.lengOfMapCube, 6);
    EXPECT_EQ(logic.queueCubeLeft, nullptr);
    EXPECT_EQ(logic.queueCubeRight, nullptr);
}

TEST(MapLogicManagerTest, InitQueuesFourTypesPerSideHeadedBySharedTypeSix) {
    for (uint32_t seed : {1u, 2u, 3u, 17u, 4242u}) {
        SCOPED_TRACE(seed);
        engine::Random random(seed);
        MapLogicManager logic;
        logic.setRandom(random);
        logic.init();
        const auto& left = *logic.queueCubeLeft;
        const auto& right = *logic.queueCubeRight;
        ASSERT_EQ(left.Count(), 4);
        ASSERT_EQ(right.Count(), 4);
        EXPECT_EQ(left[0].get(), right[0].get()) << "one record heads both queues";
        EXPECT_EQ(left[0]->type, 6);
        for (int i = 1; i < 4; ++i) {
            EXPECT_GE(left[i]->type, 1);
            EXPECT_LE(left[i]->type, 5);
            EXPECT_GE(right[i]->type, 1);
            EXPECT_LE(right[i]->type, 5);
            EXPECT_NE(left[i].get(), right[i].get());
        }
        // Drawn alternately: left[i] saw right[i-1], right[i] saw left[i].
        for (int i = 1; i < 4; ++i) {
            if (right[i - 1]->type <= 2) {
                EXPECT_GE(left[i]->type, 3) << "left " << i;
            }
            if (left[i]->type <= 2) {
                EXPECT_GE(right[i]->type, 3) << "right " << i;
            }
        }
    }
}

TEST(MapLogicManagerTest, BothSidesHandOutTheSharedHeadFirst) {
    engine::Random random(5);
    MapLogicManager logic;
    logic.setRandom(random);
    logic.init();
    const auto head = logic.queueCubeLeft->Peek();
    EXPECT_EQ(logic.getItemLeft(), 6);
    EXPECT_EQ(logic.queueCubeRight->Peek().get(), head.get())
        << "taking the head off the left queue leaves it on the right one";
    EXPECT_EQ(logic.getItemRight(), 6);
    EXPECT_EQ(logic.queueCubeLeft->Count(), 3);
    EXPECT_EQ(logic.queueCubeRight->Count(), 3);
}

// A spawn reuses the record of a type already taken (no allocation in the frame), but never
// one a queue or anyone else still holds. Watching a record with a weak pointer keeps its
// memory from being handed out again, so only a real reuse finds it alive in the queue.
TEST(MapLogicManagerTest, NewTypesReuseRecordsNoOneHolds) {
    engine::Random random(9);
    MapLogicManager logic;
    logic.setRandom(random);
    logic.init();
    auto& left = *logic.queueCubeLeft;
    auto& right = *logic.queueCubeRight;
    const std::weak_ptr<TypeItem> shared = left.Peek();
    const std::weak_ptr<TypeItem> second = left[1];

    logic.getItemLeft();  // the shared head: the right queue still holds it
    logic.createNewItemLeft();
    EXPECT_NE(left[3], shared.lock());
    logic.getItemLeft();  // the left side's own record, free now
    logic.createNewItemLeft();
    ASSERT_FALSE(second.expired()) << "the taken record was dropped, not kept";
    EXPECT_EQ(left[3], second.lock());

    const auto held = left.Peek();  // someone keeps the head
    logic.getItemLeft();
    logic.createNewItemLeft();
    EXPECT_NE(left[3], held);
    logic.getItemRight();  // the shared head, off both queues now
    logic.createNewItemRight();
    ASSERT_FALSE(shared.expired());
    EXPECT_EQ(right[3], shared.lock());
}

// A long run of spawn steps in a seeded, irregular order of sides, as the two timers and the
// per-side cap produce it. Records what each side hands out and the context of every choice.
struct RunLog {
    std::vector<int> handedOut[2];
    std::map<bool, std::set<int>> chosenAfterShort;  // key: other side's newest was 1 or 2
    int violationsOfBand = 0;
};

RunLog longRun(uint32_t seed, int steps) {
    engine::Random random(seed);
    MapLogicManager logic;
    logic.setRandom(random);
    logic.init();
    RunLog log;
    for (int step = 0; step < steps; ++step) {
        const bool left = random.value() < 0.5f;
        auto& own = left ? *logic.queueCubeLeft : *logic.queueCubeRight;
        const auto& other = left ? *logic.queueCubeRight : *logic.queueCubeLeft;
        log.handedOut[left ? 0 : 1].push_back(left ? logic.getItemLeft() : logic.getItemRight());
        const bool afterShort = newest(other) <= 2;
        if (left) {
            logic.createNewItemLeft();
        } else {
            logic.createNewItemRight();
        }
        EXPECT_EQ(own.Count(), 4);
        const int chosen = newest(own);
        log.chosenAfterShort[afterShort].insert(chosen);
        if (afterShort && chosen < 3) ++log.violationsOfBand;
    }
    return log;
}

TEST(MapLogicManagerTest, LongRunsFollowBothRules) {
    for (uint32_t seed : {1u, 9u, 77u, 31337u}) {
        SCOPED_TRACE(seed);
        const RunLog log = longRun(seed, 20000);
        EXPECT_EQ(log.violationsOfBand, 0);
        // The band rule narrows the choice only after a short type; both sets are complete.
        EXPECT_EQ(log.chosenAfterShort.at(true), (std::set<int>{3, 4, 5}));
        EXPECT_EQ(log.chosenAfterShort.at(false), (std::set<int>{1, 2, 3, 4, 5}));
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "left" : "right");
            const auto& seq = log.handedOut[side];
            ASSERT_GT(seq.size(), 100u);
            EXPECT_EQ(seq[0], 6);
            int pairs = 0;
            for (size_t i = 1; i < seq.size(); ++i) {
                ASSERT_GE(seq[i], 1) << "at " << i;
                ASSERT_LE(seq[i], 5) << "at " << i;
                if (seq[i] == seq[i - 1]) ++pairs;
                if (i >= 2) {
                    ASSERT_FALSE(seq[i] == seq[i - 1] && seq[i] == seq[i - 2])
                        << "three equal at " << i;
                }
            }
            EXPECT_GT(pairs, 0) << "two equal types in a row are allowed";
        }
    }
}

TEST(MapLogicManagerTest, InitStartsBothSidesAfresh) {
    engine::Random random(3);
    MapLogicManager logic;
    logic.setRandom(random);
    logic.init();
    for (int i = 0; i < 10; ++i) {
        logic.getItemLeft();
        logic.createNewItemLeft();
    }
    logic.getItemRight();  // leave the sides uneven
    logic.init();
    ASSERT_EQ(logic.queueCubeLeft->Count(), 4);
    ASSERT_EQ(logic.queueCubeRight->Count(), 4);
    EXPECT_EQ(logic.queueCubeLeft->Peek().get(), logic.queueCubeRight->Peek().get());
    EXPECT_EQ(logic.getItemLeft(), 6);
    EXPECT_EQ(logic.getItemRight(), 6);
}

}  // namespace
}  // namespace game
