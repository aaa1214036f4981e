// The track spawner: timer schedule, the per-side cap, bonus items on new cubes, restarting
// and stopping the track, and recolouring on level-up.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "game/model/ApplicationModel.h"
#include "game/shop/NeonKit.h"
#include "game/track/TrackTestScene.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Random.h"

namespace game {
namespace {

using test::TrackScene;
using test::TrackSceneOptions;

engine::Vec3 pos(const MapCube* c) {
    return c->object().position();
}

// Passes over free cubes and takes the first match in pool order, or null if there is none. The z
// test is an exact float ==, so z has to be the very value a cube is placed at.
const MapCube* cubeAt(const TrackScene& s, int side, float z) {
    for (const MapCube* c : s.cubes)
        if (c->isOnMap && c->mapPos == side && pos(c).z == z) return c;
    return nullptr;
}

engine::ColorF colourOf(const MapCube* c) {
    return c->object().get<engine::MeshRenderer>()->drawMaterial()->color;
}

// By 1.5 s the left ticks due are 1.0, 1.2 and 1.4, so the left count is 3 while the right has
// just made its first. From 1.75 to 2.25 s only two frames run, yet the left gains three cubes
// (1.8, 2.0, 2.2), so one frame has to carry out more than one due tick.
TEST(MapManagerTest, LeftStartsAfterOneSecondRightAfterOneAndAHalfThenEveryFifthOfASecond) {
    struct Sample {
        double time;
        int left, right;
    };
    // Frames of 0.25 s; ticks due at 1.0, 1.2, 1.4, ... (left) and 1.5, 1.7, ... (right).
    const Sample samples[] = {{0.25, 0, 0}, {0.75, 0, 0}, {1.0, 1, 0}, {1.25, 2, 0},
                              {1.5, 3, 1},  {1.75, 4, 2}, {2.25, 7, 4}};
    TrackScene s;
    s.manager->RetryGame();
    double time = 0.0;
    for (const Sample& sample : samples) {
        while (time < sample.time) {
            s.engine.frame(0.25);
            time += 0.25;
        }
        SCOPED_TRACE(sample.time);
        EXPECT_EQ(s.cubeFactory->getCountLeft(), sample.left);
        EXPECT_EQ(s.cubeFactory->getCountRight(), sample.right);
        EXPECT_EQ(cubeAt(s, MapCube::MAP_LEFT, 50.0f) != nullptr, sample.left > 0);
        EXPECT_EQ(cubeAt(s, MapCube::MAP_RIGHT, 50.0f) != nullptr, sample.right > 0);
    }
    const MapCube* firstLeft = cubeAt(s, MapCube::MAP_LEFT, 50.0f);
    const MapCube* firstRight = cubeAt(s, MapCube::MAP_RIGHT, 50.0f);
    ASSERT_NE(firstLeft, nullptr);
    ASSERT_NE(firstRight, nullptr);
    EXPECT_EQ(pos(firstLeft).x, MapCube::X_LL);
    EXPECT_EQ(pos(firstRight).x, MapCube::X_RR);
    EXPECT_EQ(firstLeft->object().localScale().z, 9.0f);
}

TEST(MapManagerTest, PlacedTypesComeFromTheGenerator) {
    TrackScene s;
    s.manager->RetryGame();
    s.run(3.0);
    // Sixteen cubes fill both sides by 2.9 s, when the right side's eighth tick falls due (1.5 + 7
    // * 0.2); taking away the two first cubes at z 50 leaves 14. A multiset is needed because
    // lengths repeat.
    std::multiset<float> lengths;
    for (const MapCube* c : s.cubes)
        if (c->isOnMap && pos(c).z != 50.0f) lengths.insert(c->object().localScale().z);
    EXPECT_EQ(lengths.size(), 14u);
    for (float length : lengths) {
        EXPECT_TRUE(length == 5.0f || length == 7.0f || length == 9.0f || length == 11.0f ||
                    length == 13.0f)
            << length << ": drawn types are 1..5";
    }
}

TEST(MapManagerTest, FullSideWaitsWithoutAdvancingItsTypeQueue) {
    TrackScene s;
    s.manager->RetryGame();
    s.run(4.0);
    ASSERT_EQ(s.cubeFactory->getCountLeft(), 8);
    ASSERT_EQ(s.cubeFactory->getCountRight(), 8);

    // No draw is made while both sides are full: the random sequence is where it was.
    engine::Random before = s.engine.random();
    s.run(2.0);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 8);
    EXPECT_EQ(s.cubeFactory->getCountRight(), 8);
    // Each generator draws once from 2^30 values, so a draw made by the spawner during those 2 s
    // would almost surely make the two results differ.
    EXPECT_EQ(s.engine.random().range(0, 1 << 30), before.range(0, 1 << 30));

    // A recycled cube is replaced on the next tick, after the side's newest cube.
    float leftEnd = 0.0f;
    for (const MapCube* c : s.cubes)
        if (c->isOnMap && c->mapPos == MapCube::MAP_LEFT)
            leftEnd = std::max(leftEnd, pos(c).z + c->object().localScale().z * 0.5f);
    MapCube* first = const_cast<MapCube*>(cubeAt(s, MapCube::MAP_LEFT, 50.0f));
    ASSERT_NE(first, nullptr);
    first->destroy();
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 7);
    s.run(0.25);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 8);
    ASSERT_TRUE(first->isOnMap) << "the only free cube is reused";
    // The new cube's near edge lies half a unit inside the cube before it: after a first cube of
    // length 9 centred at 50, which ends at 54.5, the next one begins at 54.
    EXPECT_EQ(pos(first).z - first->object().localScale().z * 0.5f, leftEnd - 0.5f);
}

TEST(MapManagerTest, StoppedTrackKeepsItsCubesWhichSinkAndRecycle) {
    TrackScene s;
    s.manager->RetryGame();
    s.run(1.75);
    s.manager->StopSpawnCubeRepeating();
    const int left = s.cubeFactory->getCountLeft();
    const int right = s.cubeFactory->getCountRight();
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    s.run(3.0);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), left);
    EXPECT_EQ(s.cubeFactory->getCountRight(), right);
    for (const MapCube* c : s.cubes) {
        if (c->isOnMap) {
            EXPECT_EQ(pos(c).y, 0.0f);
        }
    }

    // At 1.75 s the left side has four cubes, ending at 92 at most (54.5 + 3 * 12.5), so balls at
    // 500 are past the whole track and a single frame frees every cube.
    s.setBallsZ(500.0f, 500.0f);
    s.engine.frame(1.0 / 60.0);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 0);
    EXPECT_EQ(s.cubeFactory->getCountRight(), 0);
    s.run(1.0);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 0) << "recycling does not restart spawning";
}

// Timers count scaled time: 0.5 s before the pause and 0.5 s after it make 1.0 s, just enough for
// the first left tick, while the 5 s in between add nothing.
TEST(MapManagerTest, PausedTimersStandStillAndResume) {
    TrackScene s;
    s.manager->RetryGame();
    s.run(0.5, 0.25);
    s.engine.clock().setTimeScale(0.0f);
    s.run(5.0, 0.25);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 0);
    s.engine.clock().setTimeScale(1.0f);
    s.run(0.5, 0.25);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 1);
    EXPECT_EQ(s.cubeFactory->getCountRight(), 0);
}

TEST(MapManagerTest, RetryGameClearsTheTrackAndStartsAgain) {
    TrackScene s;
    s.manager->RetryGame();
    s.run(3.0);
    s.manager->StopSpawnCubeRepeating();
    // The level 5 colour and the marked bonuses are state that the next RetryGame has to undo, so
    // the checks below cannot pass merely because nothing had changed.
    s.cubeFactory->setColorCubeByLevel(5);
    for (auto* b : s.bonuses) b->isOnMap = true;

    s.manager->RetryGame();
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 0);
    EXPECT_EQ(s.cubeFactory->getCountRight(), 0);
    for (const MapCube* c : s.cubes) {
        EXPECT_EQ(pos(c), engine::Vec3(0.0f, 0.0f, -10.0f));
        EXPECT_EQ(colourOf(c), NeonKit::GetColorByLevel(0));
    }
    for (const auto* b : s.bonuses) EXPECT_FALSE(b->isOnMap);

    s.run(0.9, 0.1);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 0);
    s.run(0.1, 0.1);
    ASSERT_EQ(s.cubeFactory->getCountLeft(), 1);
    EXPECT_NE(cubeAt(s, MapCube::MAP_LEFT, 50.0f), nullptr)
        << "the new run starts at the default cube";
}

// Timers left over from the first RetryGame would tick alongside the new ones and place two left
// cubes at 1.0 s.
TEST(MapManagerTest, RepeatedRetryDoesNotDoubleTheTimers) {
    TrackScene s;
    s.manager->RetryGame();
    s.manager->RetryGame();
    s.run(1.0, 0.25);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 1);
}

TEST(MapManagerTest, LevelUpRecoloursTheWholePoolForTheModelsLevel) {
    TrackScene s;
    s.manager->RetryGame();
    s.run(1.75);
    for (int level : {1, 3, 17}) {
        SCOPED_TRACE(level);
        ApplicationModel::level = level;
        s.manager->levelUp();
        // Only six cubes are on the track after 1.75 s (four left, two right), so this loop also
        // covers the ten free ones, which would otherwise come onto the track later in an old
        // colour.
        for (const MapCube* c : s.cubes) EXPECT_EQ(colourOf(c), NeonKit::GetColorByLevel(level));
    }
    // ApplicationModel::level is static and outlives the scene; without the reset, level 17 would
    // leak into tests that run later in the same process.
    ApplicationModel::resetForNewScene();
}

// Drives a long run: the balls move forward at 20 u/s (fast, but slower than the spawner can
// grow a track) so that cubes are recycled and replaced continually. Counts every placement and
// every item attached to a new cube.
TEST(MapManagerTest, AboutTwoCubesInNineCarryOneBonusItem) {
    TrackScene s(TrackSceneOptions{.seed = 2024});
    s.manager->RetryGame();
    const double dt = 0.05;
    float ballZ = 0.0f;
    std::map<const MapCube*, uint32_t> seenPlacement;
    // A cube pointer alone cannot tell a new placement from an old stay, as cubes are reused; its
    // placementCount can. Pairing the two lets an item that rides the same cube for many frames
    // count once.
    std::map<const MapBonus*, std::pair<const MapCube*, uint32_t>> seenRide;
    long placements = 0, attachments = 0;
    std::map<int, float> newestEnd;  // side -> end of its newest cube
    for (int frame = 0; frame < 24000; ++frame) {
        ballZ += 20.0f * static_cast<float>(dt);
        s.setBallsZ(ballZ, ballZ);
        s.engine.frame(dt);

        std::set<const MapCube*> placedNow;
        for (const MapCube* c : s.cubes) {
            if (c->placementCount() == seenPlacement[c]) continue;
            ASSERT_EQ(c->placementCount(), seenPlacement[c] + 1) << "one placement per frame";
            seenPlacement[c] = c->placementCount();
            placedNow.insert(c);
            ++placements;
            const float start = pos(c).z - c->object().localScale().z * 0.5f;
            if (newestEnd.count(c->mapPos)) {
                // Lengths are odd whole numbers, so the halves and sums here are exact floats, and
                // == needs no tolerance even with the track near z 24000.
                EXPECT_EQ(start, newestEnd[c->mapPos] - 0.5f) << "follows the side's newest cube";
            }
            newestEnd[c->mapPos] = pos(c).z + c->object().localScale().z * 0.5f;
        }
        std::map<const MapCube*, int> riders;
        for (const auto* b : s.bonuses) {
            if (!b->cube()) continue;
            ASSERT_EQ(++riders[b->cube()], 1) << "at most one item per cube";
            const std::pair<const MapCube*, uint32_t> ride{b->cube(), b->cube()->placementCount()};
            if (seenRide[b] == ride) continue;
            seenRide[b] = ride;
            ++attachments;
            EXPECT_TRUE(placedNow.count(b->cube())) << "items go only onto the cube just placed";
        }
    }
    // 24000 frames move the balls 24000 units; at about 8.5 units a cube (mean length 9 less the
    // 0.5 overlap) that takes some 2800 cubes a side, or 5600 in all.
    ASSERT_GT(placements, 5000);
    const double ratio = static_cast<double>(attachments) / static_cast<double>(placements);
    EXPECT_NEAR(ratio, 2.0 / 9.0, 0.015) << attachments << " items on " << placements << " cubes";
}

TEST(MapManagerTest, NewCubeGoesWithoutAnItemWhenThePoolIsEmpty) {
    TrackScene s(TrackSceneOptions{.seed = 7, .bonuses = 1});
    s.manager->RetryGame();
    s.run(4.0);
    int riding = 0;
    for (const auto* b : s.bonuses) riding += b->cube() != nullptr;
    // Just one of the 16 cubes can carry the only item, and both sides must still fill up to 8.
    EXPECT_EQ(riding, 1);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 8);
    EXPECT_EQ(s.cubeFactory->getCountRight(), 8);
}

}  // namespace
}  // namespace game
