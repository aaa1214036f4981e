// Track cubes and the cube pool: placement against the newest cube of a side, sinking,
// recycling behind the balls, the search order of the pool and recolouring.

#include <vector>

#include <gtest/gtest.h>

#include "game/shop/NeonKit.h"
#include "game/track/TrackTestScene.h"
#include "platform/time/FrameClock.h"

namespace game {
namespace {

using test::TrackScene;
using test::TrackSceneOptions;

engine::Vec3 pos(const MapCube* c) {
    return c->object().position();
}
engine::Vec3 scale(const MapCube* c) {
    return c->object().localScale();
}

// The first cube of a side ignores its type: its centre is at z 50 with length 9, so it ends at
// 54.5. Even type 0, which has no length of its own, gets this placement.
TEST(MapCubeTest, FirstCubeOfEachSideGetsTheDefaultPlacementWhateverTheType) {
    for (int type : {1, 2, 5, 6, 0}) {
        SCOPED_TRACE(type);
        TrackScene s;
        // Earlier cubes of a previous run do not count once the pool is reset.
        s.cubeFactory->createLeftMapCube(1);
        s.cubeFactory->createLeftMapCube(4);
        s.cubeFactory->createRightMapCube(2);
        // Besides freeing the cubes, the reset must forget the newest cube of each side; otherwise
        // the next ones would be placed behind the cubes of the earlier run.
        s.cubeFactory->resetAll();
        EXPECT_EQ(s.cubeFactory->getCountLeft(), 0);
        EXPECT_EQ(s.cubeFactory->getCountRight(), 0);

        MapCube* left = s.cubeFactory->createLeftMapCube(type);
        MapCube* right = s.cubeFactory->createRightMapCube(type);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(pos(left), engine::Vec3(-3.75f, 10.0f, 50.0f));
        EXPECT_EQ(pos(right), engine::Vec3(3.75f, 10.0f, 50.0f));
        EXPECT_EQ(scale(left), engine::Vec3(1.8f, 0.5f, 9.0f));
        EXPECT_EQ(scale(right), engine::Vec3(1.8f, 0.5f, 9.0f));
        EXPECT_EQ(left->mapPos, MapCube::MAP_LEFT);
        EXPECT_EQ(right->mapPos, MapCube::MAP_RIGHT);
        EXPECT_TRUE(left->isOnMap);
        EXPECT_TRUE(right->isOnMap);
        EXPECT_EQ(s.cubeFactory->getCountLeft(), 1);
        EXPECT_EQ(s.cubeFactory->getCountRight(), 1);
    }
}

TEST(MapCubeTest, NextCubesZigZagAndOverlapTheirPredecessorByHalfAUnit) {
    // Both sides get the same types, placed alternately, so each side must follow its own
    // newest cube. Centre z = previous end + half length - 0.5.
    struct Step {
        int type;
        float leftX, rightX, z, length;
    };
    // Lengths follow 2 * type + 3. Type 2 is 7 long: 54.5 + 3.5 - 0.5 = 57.5, ending at 61. Type 5
    // is 13 long: 61 + 6.5 - 0.5 = 67, ending at 73.5. Each side swaps between its outer lane at
    // 3.75 and its inner lane at 1.5, with negative x on the left.
    const Step steps[] = {
        {2, -1.5f, 1.5f, 57.5f, 7.0f},      // after the default cube ending at 54.5
        {5, -3.75f, 3.75f, 67.0f, 13.0f},   // previous ends at 61
        {1, -1.5f, 1.5f, 75.5f, 5.0f},      // previous ends at 73.5
        {6, -3.75f, 3.75f, 85.0f, 15.0f},   // previous ends at 78
        {3, -1.5f, 1.5f, 96.5f, 9.0f},      // previous ends at 92.5
        {4, -3.75f, 3.75f, 106.0f, 11.0f},  // previous ends at 101
    };
    TrackScene s;
    s.cubeFactory->createLeftMapCube(3);
    s.cubeFactory->createRightMapCube(3);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        MapCube* left = s.cubeFactory->createLeftMapCube(step.type);
        MapCube* right = s.cubeFactory->createRightMapCube(step.type);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(pos(left), engine::Vec3(step.leftX, 10.0f, step.z));
        EXPECT_EQ(pos(right), engine::Vec3(step.rightX, 10.0f, step.z));
        EXPECT_EQ(scale(left), engine::Vec3(1.8f, 0.5f, step.length));
        EXPECT_EQ(left->mapPos, MapCube::MAP_LEFT);
        EXPECT_EQ(right->mapPos, MapCube::MAP_RIGHT) << "the side is inherited along the track";
    }
    // Six steps plus the first cube make seven per side.
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 7);
    EXPECT_EQ(s.cubeFactory->getCountRight(), 7);
}

// A type outside 1 to 6 still takes a cube from the pool and places it, but with length 0: 54.5 +
// 0 - 0.5 = 54.
TEST(MapCubeTest, UnknownTypeGivesZeroLength) {
    for (int type : {0, 7, -1}) {
        SCOPED_TRACE(type);
        TrackScene s;
        s.cubeFactory->createLeftMapCube(1);
        MapCube* next = s.cubeFactory->createLeftMapCube(type);
        EXPECT_EQ(scale(next).z, 0.0f);
        EXPECT_EQ(pos(next).z, 54.0f);  // previous end 54.5, minus the overlap
    }
}

TEST(MapCubeTest, CubeAfterAnOffLaneCubeGoesToXZero) {
    TrackScene s;
    MapCube* first = s.cubeFactory->createLeftMapCube(1);
    // The next lane is picked by comparing the predecessor's x exactly with the known lanes, so a
    // shift of only 0.05 already leads to the x = 0 fallback.
    first->object().setPosition({-3.7f, 10.0f, 50.0f});  // no exact sub-lane match
    EXPECT_EQ(pos(s.cubeFactory->createLeftMapCube(2)).x, 0.0f);
}

TEST(MapCubeTest, SinksByTheSumOfBothBallSpeeds) {
    struct Case {
        float speedLeft, speedRight;
    };
    // One frame of 0.125 s lowers the cube by 0.125 times the summed speeds: 16 gives y 8, 19.5
    // gives 7.5625 and 9 gives 8.875. The last case shows that one moving ball is enough.
    const Case cases[] = {{8.0f, 8.0f}, {8.0f, 11.5f}, {0.0f, 9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speedLeft << " + " << c.speedRight);
        TrackScene s;
        s.ballLeft->runVelocity.z = c.speedLeft;
        s.ballRight->runVelocity.z = c.speedRight;
        MapCube* cube = s.cubeFactory->createLeftMapCube(1);
        s.engine.frame(0.125);
        EXPECT_FLOAT_EQ(pos(cube).y, 10.0f - 0.125f * (c.speedLeft + c.speedRight));
        EXPECT_EQ(pos(cube).x, -3.75f);
        EXPECT_EQ(pos(cube).z, 50.0f);
    }
}

TEST(MapCubeTest, SinksFromTenAndSettlesAtExactlyZero) {
    TrackScene s;  // both balls at 8: 16 units per second
    MapCube* cube = s.cubeFactory->createRightMapCube(4);
    int frames = 0;
    // The limit of 1000 frames ends the loop if the cube never reaches the ground, so a failure
    // does not hang the test run.
    while (pos(cube).y > 0.0f && frames < 1000) {
        s.engine.frame(1.0 / 60.0);
        ++frames;
    }
    // 10 / 16 = 0.625 s: the 38th frame (0.633 s) is the first at or below 0.
    EXPECT_EQ(frames, 38);
    // After 38 frames the cube has sunk 38 * 16 / 60, about 10.13, so it is briefly near -0.13.
    // The following frame puts it at exactly 0, where it stays.
    EXPECT_LT(pos(cube).y, 0.0f) << "the overshooting frame is not clamped";
    s.engine.frame(1.0 / 60.0);
    EXPECT_EQ(pos(cube).y, 0.0f);
    s.run(1.0);
    EXPECT_EQ(pos(cube), engine::Vec3(3.75f, 0.0f, 50.0f));
    EXPECT_TRUE(cube->isOnMap);
}

TEST(MapCubeTest, DoesNotSinkWhilePaused) {
    TrackScene s;
    MapCube* cube = s.cubeFactory->createLeftMapCube(1);
    // Sinking depends on scaled time, so a scale of 0 must hold the cube at its starting height of
    // 10.
    s.engine.clock().setTimeScale(0.0f);
    s.engine.frame(0.1);  // the scale takes effect from this frame on
    s.run(1.0);
    EXPECT_EQ(pos(cube).y, 10.0f);
}

TEST(MapCubeTest, RecyclesOnceItsCentreIsTwelveBehindTheBallsMean) {
    // Balls at z 100 and 104: the recycle line is 102 - 12 = 90.
    struct Case {
        float centreZ;
        bool recycled;
    };
    // The comparison is strict: a centre at 89.9 is recycled, while one exactly on the line at
    // 90.0 stays on the track.
    const Case cases[] = {{89.9f, true}, {90.0f, false}, {60.0f, true}, {95.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centreZ);
        TrackScene s;
        s.setBallsZ(100.0f, 104.0f);
        MapCube* cube = s.cubeFactory->createLeftMapCube(1);
        // Height 0 is the settled height, so sinking cannot change the position and only recycling
        // can move the cube.
        cube->object().setPosition({-3.75f, 0.0f, c.centreZ});
        // The flag is set by hand so that the check below can see recycling clear it, and see it
        // survive when the cube stays.
        cube->addScore = true;
        s.engine.frame(1.0 / 60.0);
        EXPECT_EQ(cube->isOnMap, !c.recycled);
        EXPECT_EQ(cube->addScore, !c.recycled);
        if (c.recycled) {
            // This is the parking place of free cubes, the same one that resetAll uses.
            EXPECT_EQ(pos(cube), engine::Vec3(0.0f, 0.0f, -10.0f));
        } else {
            EXPECT_EQ(pos(cube), engine::Vec3(-3.75f, 0.0f, c.centreZ));
        }
        EXPECT_EQ(s.cubeFactory->getCountLeft(), c.recycled ? 0 : 1);
    }
}

TEST(MapCubeTest, ParkedCubesStayParked) {
    TrackScene s;
    s.cubeFactory->resetAll();
    s.run(0.5);
    // The list holds the whole pool, so this shows that frames neither sink, move nor reactivate
    // any cube that is off the track.
    for (MapCube* cube : s.cubes) {
        EXPECT_FALSE(cube->isOnMap);
        EXPECT_EQ(pos(cube), engine::Vec3(0.0f, 0.0f, -10.0f));
    }
}

TEST(MapCubeTest, PoolHandsOutTheLowestIndexFreeCubeWithItsScoreCleared) {
    TrackScene s(TrackSceneOptions{.cubes = 5});
    // Cubes 0 to 3 go out in index order and 4 stays free. Once 1 and 3 are returned, the next
    // three requests must give 1, 3 and 4.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(s.cubeFactory->createLeftMapCube(2), s.cubes[i]);
    s.cubes[1]->destroy();
    s.cubes[3]->destroy();
    // The flags are set after destroy(), so it must be the handing out that clears them. Both
    // sides draw from the same pool, and a cube that was on the left may come back on the right.
    s.cubes[1]->addScore = true;
    s.cubes[3]->addScore = true;
    MapCube* next = s.cubeFactory->createRightMapCube(2);
    EXPECT_EQ(next, s.cubes[1]);
    EXPECT_FALSE(next->addScore);
    EXPECT_EQ(next->mapPos, MapCube::MAP_RIGHT);
    EXPECT_EQ(s.cubeFactory->createRightMapCube(2), s.cubes[3]);
    EXPECT_EQ(s.cubeFactory->createRightMapCube(2), s.cubes[4]);
}

TEST(MapCubeTest, ExhaustedPoolPlacesNothingAndKeepsTheNewestCube) {
    // Two left cubes and one right cube use up the shared pool of three.
    TrackScene s(TrackSceneOptions{.cubes = 3});
    s.cubeFactory->createLeftMapCube(1);                    // z 50, ends at 54.5
    MapCube* newest = s.cubeFactory->createLeftMapCube(2);  // z 57.5, ends at 61
    s.cubeFactory->createRightMapCube(1);
    // A failed request returns null and must leave the counts and the newest cube alone, since the
    // next successful placement builds on them.
    EXPECT_EQ(s.cubeFactory->createLeftMapCube(3), nullptr);
    EXPECT_EQ(s.cubeFactory->createRightMapCube(3), nullptr);
    EXPECT_EQ(s.cubeFactory->getCountLeft(), 2);

    // Returning the older cube does not change which one is newest. The reused cube therefore goes
    // behind the one ending at 61, at 61 + 2.5 - 0.5 = 63, and back to the outer lane.
    s.cubes[0]->destroy();
    MapCube* again = s.cubeFactory->createLeftMapCube(1);
    ASSERT_EQ(again, s.cubes[0]);
    EXPECT_EQ(pos(again), engine::Vec3(-3.75f, 10.0f, 61.0f + 2.5f - 0.5f))
        << "follows " << pos(newest).z;
}

TEST(MapCubeTest, RecolouringReachesParkedCubesAndOnlyEachCubesOwnMaterial) {
    TrackScene s(TrackSceneOptions{.cubes = 4});
    engine::Material shared;
    shared.color = {0.1f, 0.2f, 0.3f, 1.0f};
    // All four cubes start from the same shared material. Writing a colour straight into it would
    // also change the asset, which the check after the loop rules out.
    for (MapCube* cube : s.cubes)
        cube->object().get<engine::MeshRenderer>()->setSharedMaterial(&shared);
    s.cubeFactory->resetAll();
    s.cubeFactory->createLeftMapCube(1);
    s.cubeFactory->createRightMapCube(1);

    // Repeated calls must replace the earlier colour, and the expected value comes from NeonKit,
    // so the test does not depend on particular colours.
    for (int level : {1, 17, 0}) {
        SCOPED_TRACE(level);
        s.cubeFactory->setColorCubeByLevel(level);
        const engine::ColorF expected = NeonKit::GetColorByLevel(level);
        // Two of these four cubes are still parked and must be recoloured as well.
        for (MapCube* cube : s.cubes) {
            const auto* drawn = cube->object().get<engine::MeshRenderer>()->drawMaterial();
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->color, expected) << cube->object().name();
        }
    }
    EXPECT_EQ(shared.color, (engine::ColorF{0.1f, 0.2f, 0.3f, 1.0f}))
        << "the shared asset is untouched";

    // A cube recoloured while parked shows the colour when it is placed again.
    s.cubeFactory->setColorCubeByLevel(2);
    // Cubes 0 and 1 are on the track, so this one was coloured while parked; placing it must not
    // bring back an older colour.
    MapCube* reused = s.cubeFactory->createLeftMapCube(2);
    EXPECT_EQ(reused->object().get<engine::MeshRenderer>()->drawMaterial()->color,
              NeonKit::GetColorByLevel(2));
}

// A new cube starts with isOnMap true and so counts as taken. Until resetAll has run, the factory
// finds nothing to place and returns null. The pool is built by hand here because a TrackScene
// hands out cubes straight away.
TEST(MapCubeTest, AFreshPoolHasNoFreeCubeUntilItIsReset) {
    engine::Engine engine;
    auto& obj = engine.scene().create("cube");
    auto& cube = obj.add<MapCube>();
    auto& factory = engine.scene().create("factory").add<MapCubeFactory>();
    factory.mapCubes = {&cube};
    EXPECT_TRUE(cube.isOnMap);
    EXPECT_EQ(factory.createLeftMapCube(1), nullptr);
    factory.resetAll();
    EXPECT_EQ(factory.createLeftMapCube(1), &cube);
}

// The recolouring loop visits the cubes in mapCubes and has to pass over one whose object carries
// no MeshRenderer.
TEST(MapCubeTest, RecolouringSkipsCubesWithoutARenderer) {
    engine::Engine engine;
    auto& obj = engine.scene().create("bare");
    auto& cube = obj.add<MapCube>();
    auto& factoryObj = engine.scene().create("factory");
    auto& factory = factoryObj.add<MapCubeFactory>();
    factory.mapCubes = {&cube};
    EXPECT_NO_THROW(factory.setColorCubeByLevel(3));
}

}  // namespace
}  // namespace game
