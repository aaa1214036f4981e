// Bonus items and their pool: parking before the first frame, riding and spinning on a cube,
// leaving the track when the cube is recycled, and the pool's search order.

#include <cmath>

#include <gtest/gtest.h>

#include "game/track/TrackTestScene.h"

namespace game {
namespace {

using test::TrackScene;
using test::TrackSceneOptions;

// Items are compared with this position by exact equality, so parking has to assign it and not
// move towards it.
const engine::Vec3 PARKED{0.0f, 0.0f, -10.0f};

engine::Vec3 pos(const engine::Component* c) {
    return c->object().position();
}

// A quaternion and its negative describe the same rotation, so the absolute value of the dot
// product is compared. For unit quaternions it is 1 when the rotations match, and the small margin
// absorbs rounding from many small steps.
bool sameRotation(engine::Quat a, engine::Quat b) {
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

TEST(MapBonusTest, ParksItselfBeforeItsFirstFrame) {
    engine::Engine engine;
    auto& obj = engine.scene().create("bonus");
    obj.setPosition({1.0f, 2.0f, 3.0f});
    auto& bonus = obj.add<MapBonus>();
    // Set by hand to the opposite of the expected result, so the check below proves that the first
    // frame cleared it.
    bonus.isOnMap = true;
    engine.launch();
    engine.frame(1.0 / 60.0);
    EXPECT_FALSE(bonus.isOnMap);
    EXPECT_TRUE(bonus.addBonusScore);
    EXPECT_EQ(pos(&bonus), PARKED);
}

TEST(MapBonusTest, RidesOneUnitAboveItsSinkingCubeAndSpins) {
    TrackScene s;
    s.engine.frame(1.0 / 60.0);  // items park themselves
    MapCube* cube = s.cubeFactory->createLeftMapCube(1);
    MapBonus* bonus = s.bonusFactory->getFreeMapBonus();
    ASSERT_NE(bonus, nullptr);
    bonus->setMapCube(cube);
    EXPECT_TRUE(bonus->isOnMap);

    auto& reference = s.engine.scene().create("reference");
    // The reference takes the same turns as the item, frame by frame, but only through the
    // explicit rotateWorld call in the loop. Composing many small turns is not the same as one
    // large turn, so the steps have to match.
    reference.setActive(false);
    for (int i = 0; i < 30; ++i) {
        // Uneven frame times show that spin depends on elapsed time and not on the frame count.
        // The 30 frames last 15 * 0.07 = 1.05 s. At 16 units per second the cube passes zero on
        // frame 18 (10 - 0.63 * 16 = -0.08), so the loop covers sinking, the overshoot and the
        // settled cube.
        const double dt = i % 2 ? 0.02 : 0.05;
        s.engine.frame(dt);
        reference.rotateWorld(engine::Vec3(45.0f * static_cast<float>(dt)));
        // Items are updated after the cubes in this scene, so they see this frame's sink.
        ASSERT_EQ(pos(bonus), pos(cube) + engine::Vec3(0.0f, 1.0f, 0.0f)) << "frame " << i;
        ASSERT_TRUE(sameRotation(bonus->object().rotation(), reference.rotation()))
            << "frame " << i;
    }
    EXPECT_LT(pos(cube).y, 10.0f);
    EXPECT_FALSE(sameRotation(bonus->object().rotation(), engine::Quat(1, 0, 0, 0)));
}

TEST(MapBonusTest, FreeItemDoesNotMove) {
    TrackScene s;
    s.engine.frame(1.0 / 60.0);
    MapBonus* bonus = s.bonuses[0];
    const engine::Quat before = bonus->object().rotation();
    s.run(1.0);
    EXPECT_EQ(pos(bonus), PARKED);
    EXPECT_TRUE(sameRotation(bonus->object().rotation(), before));
}

TEST(MapBonusTest, LeavesTheTrackOnTheFrameAfterItsCubeIsRecycled) {
    // Whichever updates first, the item must be gone after one frame, so its behaviour may not
    // depend on the order in which components run.
    for (bool bonusesFirst : {false, true}) {
        SCOPED_TRACE(bonusesFirst ? "items update before cubes" : "cubes update before items");
        TrackScene s(TrackSceneOptions{.bonusesBeforeCubes = bonusesFirst});
        s.engine.frame(1.0 / 60.0);
        MapCube* cube = s.cubeFactory->createLeftMapCube(1);
        MapBonus* bonus = s.bonusFactory->getFreeMapBonus();
        bonus->setMapCube(cube);
        s.engine.frame(1.0 / 60.0);
        ASSERT_TRUE(bonus->isOnMap);

        // The cube is freed between frames. The item is not told about it and finds out in its own
        // next frame step.
        cube->destroy();
        s.engine.frame(1.0 / 60.0);
        EXPECT_FALSE(bonus->isOnMap);
        EXPECT_TRUE(bonus->addBonusScore) << "a parked item cannot be collected";
        EXPECT_EQ(pos(bonus), PARKED);
        // Asking for a free item changes it, because addBonusScore is cleared on the way out. That
        // is why the parked state is checked before this call.
        EXPECT_EQ(s.bonusFactory->getFreeMapBonus(), bonus);
        EXPECT_FALSE(bonus->addBonusScore) << "handing it out makes it collectable again";
    }
}

TEST(MapBonusTest, LeavesACubeThatWasRecycledAndPlacedAgainBeforeItsFrame) {
    // The cube recycles itself in its own frame step; the spawn timer may place it again in
    // the same frame, before the item's next frame step sees it.
    TrackScene s(TrackSceneOptions{.cubes = 1, .bonusesBeforeCubes = true});
    s.engine.frame(1.0 / 60.0);
    MapCube* cube = s.cubeFactory->createLeftMapCube(1);
    MapBonus* bonus = s.bonusFactory->getFreeMapBonus();
    bonus->setMapCube(cube);
    // The recycle line moves to 100 - 12 = 88, well ahead of the cube at z 50, so the cube
    // recycles in the next frame.
    s.setBallsZ(100.0f, 100.0f);
    s.engine.frame(1.0 / 60.0);
    ASSERT_FALSE(cube->isOnMap);
    ASSERT_TRUE(bonus->isOnMap) << "the item had its frame step before the cube was recycled";
    // The cube is the same object and is on the map again, so neither its address nor isOnMap
    // tells the item that its ride is over. What differs is the placement, which placementCount()
    // tracks.
    ASSERT_EQ(s.cubeFactory->createRightMapCube(2), cube);
    // As the first cube of its side it was placed at z 50, still behind the recycle line at 88.
    // Left there it would recycle again in this frame, and the case under test would be hidden.
    cube->object().setPosition({3.75f, 10.0f, 200.0f});  // keep it ahead of the balls
    s.engine.frame(1.0 / 60.0);
    EXPECT_FALSE(bonus->isOnMap);
    EXPECT_EQ(pos(bonus), PARKED);
}

TEST(MapBonusTest, PoolHandsOutTheFirstFreeItemAndResetParksAll) {
    TrackScene s(TrackSceneOptions{.bonuses = 3});
    s.engine.frame(1.0 / 60.0);
    MapCube* cube = s.cubeFactory->createLeftMapCube(1);
    for (int i = 0; i < 3; ++i) {
        MapBonus* b = s.bonusFactory->getFreeMapBonus();
        ASSERT_EQ(b, s.bonuses[i]);
        // Attaching is what takes the item out of the free ones, so the next request reaches the
        // next index. All three may sit on one cube here, as attaching sets no limit of one item
        // per cube.
        b->setMapCube(cube);
    }
    EXPECT_EQ(s.bonusFactory->getFreeMapBonus(), nullptr);

    s.bonuses[1]->destroy();
    s.bonuses[2]->destroy();
    EXPECT_EQ(s.bonusFactory->getFreeMapBonus(), s.bonuses[1]);

    s.engine.frame(1.0 / 60.0);
    // The checks follow with no frame in between, so resetAll must park the items itself and also
    // drop their link to the cube.
    s.bonusFactory->resetAll();
    for (auto* b : s.bonuses) {
        EXPECT_FALSE(b->isOnMap);
        EXPECT_TRUE(b->addBonusScore);
        EXPECT_EQ(b->cube(), nullptr);
        EXPECT_EQ(pos(b), PARKED);
    }
}

}  // namespace
}  // namespace game
