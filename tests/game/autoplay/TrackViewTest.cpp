/*
 * Checks what a track view says about one sub-lane: which cube comes next from a given z, and how
 * far the ground under a z reaches. Tests lay pieces out in an engine scene and query the view
 * after a refresh. The scene is handed over in refresh alone, so a changed scene needs another one
 * before the next question.
 */
#include "game/autoplay/TrackView.h"

#include <gtest/gtest.h>

#include "game/persistence/Constants.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"

namespace game::autoplay {
namespace {

class TrackViewTest : public ::testing::Test {
protected:
    static constexpr float kLane = LANES[0][0];

    /// A settled piece on the left outer sub-lane from `begin` to `end` along z.
    engine::SceneObject& piece(const std::string& tag, float begin, float end, float y = 0.0f) {
        engine::SceneObject& o = engine_.scene().create(tag);
        o.setTag(tag);
        // Position holds the centre and scale the full length, so begin 10 and end 14 become z 12
        // and a length of 4.
        o.setPosition(engine::Vec3(kLane, y, 0.5f * (begin + end)));
        o.setLocalScale(engine::Vec3(1.8f, 0.4f, end - begin));
        return o;
    }
    engine::SceneObject& cube(float begin, float end, float y = 0.0f) {
        return piece(Constants::TAG_CUBE_ITEM, begin, end, y);
    }

    engine::Engine engine_;
    TrackView view_;
};

TEST_F(TrackViewTest, NextCubeIsTheNearestSettledActiveCubeAheadOnTheLane) {
    cube(20.0f, 24.0f);
    cube(10.0f, 14.0f);
    cube(5.0f, 8.0f, 3.0f);             // still sinking into place
    cube(6.0f, 9.0f).setActive(false);  // parked in the pool
    engine::SceneObject& other = cube(7.0f, 9.0f);
    other.setPosition(engine::Vec3(LANES[0][1], 0.0f, 8.0f));  // the other sub-lane
    view_.refresh(engine_.scene());

    Span next;
    ASSERT_TRUE(view_.nextCube(kLane, 0.0f, next));
    EXPECT_FLOAT_EQ(next.begin, 10.0f);
    EXPECT_FLOAT_EQ(next.end, 14.0f);
    // A cube stops being the next one reach() before its end; the extra 0.01 steps just over that
    // limit.
    ASSERT_TRUE(view_.nextCube(kLane, 14.0f - reach() + 0.01f, next)) << "past that one's end";
    EXPECT_FLOAT_EQ(next.begin, 20.0f);
    EXPECT_FALSE(view_.nextCube(kLane, 30.0f, next));
}

TEST_F(TrackViewTest, SupportRunsFromTheRunwayOverCubesThatMeetIt) {
    piece("Runway", -20.0f, 5.0f);
    cube(5.2f, 9.0f);  // within a ball's reach of the runway's end
    cube(12.0f, 15.0f);
    view_.refresh(engine_.scene());
    // The gap of 0.2 from 5 to 5.2 is bridged but the 3 units from 9 to 12 are not, so the answer
    // is 9 and not 15.
    EXPECT_FLOAT_EQ(view_.supportEnd(kLane, 0.0f), 9.0f);
    EXPECT_FLOAT_EQ(view_.supportEnd(kLane, 13.0f), 15.0f);
    EXPECT_LT(view_.supportEnd(kLane, 10.5f), -1e8f) << "nothing under the gap";
}

TEST_F(TrackViewTest, PiecesAddedOrRetaggedAfterARefreshAreSeenAtTheNext) {
    cube(10.0f, 14.0f);
    view_.refresh(engine_.scene());
    Span next;
    ASSERT_TRUE(view_.nextCube(kLane, 0.0f, next));
    EXPECT_FLOAT_EQ(next.begin, 10.0f);

    cube(4.0f, 6.0f);
    engine::SceneObject& plain = piece("Untagged", 2.0f, 3.0f);
    view_.refresh(engine_.scene());
    ASSERT_TRUE(view_.nextCube(kLane, 0.0f, next));
    EXPECT_FLOAT_EQ(next.begin, 4.0f) << "a cube created after the first look";

    // No object is created here, so a view that looked only for new objects at a refresh would
    // still answer 4.
    plain.setTag(Constants::TAG_CUBE_ITEM);
    view_.refresh(engine_.scene());
    ASSERT_TRUE(view_.nextCube(kLane, 0.0f, next));
    EXPECT_FLOAT_EQ(next.begin, 2.0f) << "an object tagged as a cube later";
}

}  // namespace
}  // namespace game::autoplay
