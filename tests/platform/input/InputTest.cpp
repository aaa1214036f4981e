// Touch phases and keys as the game reads them frame by frame.

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace engine {
namespace {

/// Phase of `fingerId` after the last frame, or nothing when the touch is gone.
std::optional<TouchPhase> phaseOf(const Input& in, int fingerId) {
    // Returns the first match in list order, so it suits only frames where the finger has a single
    // touch. The cases that use it never press finger 0 a second time.
    for (const Touch& t : in.touches())
        if (t.fingerId == fingerId) return t.phase;
    return std::nullopt;
}

/// Events injected before a frame and the phase finger 0 shows in that frame.
struct Step {
    std::function<void(Input&)> inject;
    // Empty means that no touch of finger 0 is listed in that frame, which is different from a
    // touch listed as Ended.
    std::optional<TouchPhase> phase;
};

TEST(InputTest, TouchPhasesFrameByFrame) {
    using P = TouchPhase;
    const auto down = [](Input& in) { in.touchDown(0, {10, 20}); };
    const auto move = [](Input& in) { in.touchMove(0, {30, 40}); };
    const auto up = [](Input& in) { in.touchUp(0); };
    const auto cancel = [](Input& in) { in.touchCancel(0); };
    const auto none = [](Input&) {};
    // Both events arrive before one beginFrame. The press must still be seen, so the frame shows
    // Began and the release waits: Ended comes in the next frame and the touch is gone in the
    // third.
    const auto downUp = [](Input& in) {
        in.touchDown(0, {10, 20});
        in.touchUp(0);
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"held", {{down, P::Began}, {none, P::Stationary}, {up, P::Ended}, {none, std::nullopt}}},
        {"moved", {{down, P::Began}, {move, P::Moved}, {none, P::Stationary}}},
        {"down and up within one frame",
         {{downUp, P::Began}, {none, P::Ended}, {none, std::nullopt}}},
        {"up in the frame after began", {{down, P::Began}, {up, P::Ended}, {none, std::nullopt}}},
        {"canceled", {{down, P::Began}, {cancel, P::Canceled}, {none, std::nullopt}}},
        {"move and up without a down are ignored", {{move, std::nullopt}, {up, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Input for each case, so no touch or pointer state carries over from the case
        // before.
        Input in;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i + 1);
            c.steps[i].inject(in);
            // Events must be injected before this call: it turns them into the phases that the
            // check below reads.
            in.beginFrame();
            EXPECT_EQ(phaseOf(in, 0), c.steps[i].phase);
        }
    }
}

/// Every press counts: the phases of all of finger 0's touches in each frame, oldest first.
TEST(InputTest, EveryTouchDownOfAFingerIsATouchOfItsOwn) {
    using P = TouchPhase;
    // Unlike phaseOf, this keeps every match, so two presses of one finger in the same frame both
    // show up, in list order.
    const auto phases = [](const Input& in) {
        std::vector<P> out;
        for (const Touch& t : in.touches())
            if (t.fingerId == 0) out.push_back(t.phase);
        return out;
    };
    const auto click = [](Input& in, float x) {
        in.touchDown(0, {x, 20});
        in.touchUp(0);
    };
    struct Case {
        const char* what;
        // Runs in parallel with expected: frame i is checked against expected[i], so expected
        // needs an entry for each frame, and an empty list stands for no touch.
        std::vector<std::function<void(Input&)>> frames;
        std::vector<std::vector<P>> expected;
    };
    const Case cases[] = {
        {"two clicks within one frame",
         {[&](Input& in) {
              click(in, 10);
              click(in, 900);
          },
          [](Input&) {}, [](Input&) {}},
         {{P::Began, P::Began}, {P::Ended, P::Ended}, {}}},
        {"three clicks within one frame",
         {[&](Input& in) {
              click(in, 10);
              click(in, 500);
              click(in, 900);
          },
          [](Input&) {}},
         {{P::Began, P::Began, P::Began}, {P::Ended, P::Ended, P::Ended}}},
        {"released and pressed again within one frame",
         {[](Input& in) {
              in.touchDown(0, {10, 20});
          },
          [](Input& in) {
              // The up ends the first press and the down starts a second one, so this frame lists
              // Ended and Began side by side. One frame later only the new press is left,
              // Stationary.
              in.touchUp(0);
              in.touchDown(0, {900, 20});
          },
          [](Input&) {}},
         {{P::Began}, {P::Ended, P::Began}, {P::Stationary}}},
        {"a click, then a press held down within one frame",
         {[&](Input& in) {
              // The click's release is held back to frame 2, while the second press has none yet,
              // hence Ended beside Stationary. The up injected in frame 3 then ends that second
              // press.
              click(in, 10);
              in.touchDown(0, {900, 20});
          },
          [](Input&) {}, [](Input& in) { in.touchUp(0); }, [](Input&) {}},
         {{P::Began, P::Began}, {P::Ended, P::Stationary}, {P::Ended}, {}}},
        {"a second down on a held finger only moves it",
         {[](Input& in) {
              in.touchDown(0, {10, 20});
          },
          [](Input& in) {
              // With no up in between, the finger is still held, so the list stays at one touch,
              // now Moved.
              in.touchDown(0, {900, 20});
          }},
         {{P::Began}, {P::Moved}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i + 1);
            c.frames[i](in);
            in.beginFrame();
            EXPECT_EQ(phases(in), c.expected[i]);
        }
    }
    // The presses are told apart, and the positions are each press's own.
    Input in;
    click(in, 10);
    click(in, 900);
    in.beginFrame();
    // Stops the test here on a wrong count, since the lines below read index 1.
    ASSERT_EQ(in.touchCount(), 2);
    // Both touches carry finger id 0, so the id cannot separate them; the serial does.
    EXPECT_NE(in.getTouch(0).serial, in.getTouch(1).serial);
    EXPECT_EQ(in.getTouch(0).position.x, 10.0f);
    EXPECT_EQ(in.getTouch(1).position.x, 900.0f);
}

TEST(InputTest, MovesUpdateThePositionAndAMoveInTheBeganFrameKeepsBegan) {
    Input in;
    in.touchDown(3, {10, 20});
    // Sent before the first beginFrame, so the touch starts at (15, 25) rather than (10, 20), yet
    // its phase is Began and not Moved.
    in.touchMove(3, {15, 25});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.getTouch(0).position, Vec2(15, 25));
    EXPECT_EQ(in.getTouch(0).fingerId, 3);

    in.touchMove(3, {50, 60});
    in.beginFrame();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.getTouch(0).position, Vec2(50, 60));

    // An up carries no position, so the touch has to keep the one from the last move.
    in.touchUp(3);
    in.beginFrame();
    EXPECT_EQ(in.getTouch(0).position, Vec2(50, 60)) << "an ended touch keeps its last position";
}

TEST(InputTest, TouchesAreOrderedByBeginning) {
    Input in;
    in.touchDown(7, {1, 1});
    in.beginFrame();
    // Fingers 2 and 5 begin in the same frame, so the order of these calls decides their places,
    // behind finger 7 from the frame before.
    in.touchDown(2, {2, 2});
    in.touchDown(5, {3, 3});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 3);
    EXPECT_EQ(in.getTouch(0).fingerId, 7);
    EXPECT_EQ(in.getTouch(1).fingerId, 2);
    EXPECT_EQ(in.getTouch(2).fingerId, 5);
    EXPECT_EQ(in.pointerPosition(), Vec2(1, 1)) << "the pointer follows touch 0";

    in.touchUp(7);
    in.beginFrame();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    // The Ended touch is listed for one frame only. This call drops it, so finger 2 moves from
    // index 1 to 0 and the pointer goes with it.
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).fingerId, 2);
    EXPECT_EQ(in.pointerPosition(), Vec2(2, 2));
}

TEST(InputTest, FingerIdCanBeReusedAfterTheTouchEnded) {
    Input in;
    in.touchDown(0, {1, 1});
    in.beginFrame();
    in.touchUp(0);
    in.beginFrame();
    // Pressed while the ended touch is still listed; the next frame drops that one, leaving a
    // count of 1.
    in.touchDown(0, {9, 9});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.getTouch(0).position, Vec2(9, 9));
}

TEST(InputTest, PointerStaysAtTheLastTouchAfterRelease) {
    Input in;
    EXPECT_FALSE(in.hasPointer());
    in.touchDown(0, {100, 200});
    in.beginFrame();
    in.touchMove(0, {110, 210});
    in.beginFrame();
    in.touchUp(0);
    in.beginFrame();
    // The first beginFrame after the up still lists the Ended touch; this second one empties the
    // list, and the pointer must outlive it.
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(in.hasPointer());
    EXPECT_EQ(in.pointerPosition(), Vec2(110, 210));
}

TEST(InputTest, KeyDownLastsOneFrame) {
    Input in;
    in.keyDown(Key::Back);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyDown(Key::Back));
    EXPECT_FALSE(in.getKeyDown(Key::Left));
    // No key up was sent, so it is the new frame alone that clears the state.
    in.beginFrame();
    EXPECT_FALSE(in.getKeyDown(Key::Back));
}

TEST(InputTest, EngineFrameShowsInjectedTouchesToThatFramesUpdates) {
    struct Probe : Behaviour {
        std::vector<int> counts;
        // Samples the count from inside update, so it records what game code sees during the frame
        // rather than after it.
        void update() override { counts.push_back(Engine::current().input().touchCount()); }
    };
    Engine e;
    auto& probe = e.scene().create("probe").add<Probe>();
    e.launch();
    e.input().touchDown(0, {5, 5});
    e.frame(1.0 / 60);
    e.input().touchUp(0);
    e.frame(1.0 / 60);
    e.frame(1.0 / 60);
    // One entry per frame: Began counts 1, Ended still counts 1, then 0. Three entries also show
    // that update ran once in each frame.
    EXPECT_EQ(probe.counts, (std::vector<int>{1, 1, 0}));
}

}  // namespace
}  // namespace engine
