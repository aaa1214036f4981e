// SDL events become engine touches and keys with the right ids, phases and positions.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/sdl/SdlInputMapper.h"
#include "platform/input/Input.h"

namespace {

using engine::Input;
using engine::SdlInputMapper;
using engine::TouchPhase;
using engine::Vec2;

// Feeds hand-built SDL events to the mapper and checks the touches and key presses that reach the
// engine's input. The small builders make the events, `handle` translates each one into the
// `Input`, and `beginFrame` then makes the queued results visible, so every check on touches or
// keys follows a `beginFrame`. One more `beginFrame` moves on what lasts a single frame, such as a
// began or ended touch. The mapper keeps state between events (held mouse, finger ids), so the
// order of calls within a test matters.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not in pixels as for the
// mouse, hence the float coordinates.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Builds key presses only, with no matching release; a nonzero `repeat` marks a press that the
// system generates while the key is held.
SDL_Event key(SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

// GoogleTest builds a new fixture for each test, so no held button, finger id or queued touch
// leaks from one test to the next.
class SdlInputMapperTest : public ::testing::Test {
protected:
    // The drawable is twice the window in both directions, so a mapper that forgot to scale mouse
    // positions would give visibly wrong numbers.
    void SetUp() override { mapper.setSizes({540, 960}, {1080, 1920}); }
    Input input;
    SdlInputMapper mapper;
};

TEST_F(SdlInputMapperTest, MouseIsFingerZeroInDrawablePixelsFromTheBottom) {
    mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60), input);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    // Window point (100, 60) on a 2× display: (200, 1920 − 120).
    EXPECT_FLOAT_EQ(input.getTouch(0).position.x, 200.0f);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.y, 1800.0f);

    // The event names no held button, so the Moved phase has to come from the press the mapper
    // remembers. Window y 480 becomes 1920 − 960 = 960.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 300;
    move.motion.y = 480;
    mapper.handle(move, input);
    input.beginFrame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.y, 960.0f);

    mapper.handle(mouseButton(SDL_MOUSEBUTTONUP, 300, 480), input);
    input.beginFrame();
    // A lifted touch still counts during the frame that reports it as Ended.
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
}

TEST_F(SdlInputMapperTest, IgnoresMouseEventsSynthesisedFromTouchAndOtherButtons) {
    // SDL can also report a finger as a mouse, marked with this id; accepting both would turn one
    // finger into two touches.
    EXPECT_FALSE(mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID), input));
    EXPECT_FALSE(
        mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT), input));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;  // no button held: hovering is not a touch
    EXPECT_FALSE(mapper.handle(move, input));
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
}

// SDL's ids 77 and 91 become 1 and 2, since 0 belongs to the mouse. Fractions scale by the
// drawable: 0.25 × 1080 = 270 and 0.75 × 1080 = 810.
TEST_F(SdlInputMapperTest, FingersTakeTheLowestFreeIdAndKeepItUntilLifted) {
    mapper.handle(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f), input);
    mapper.handle(finger(SDL_FINGERDOWN, 91, 0.75f, 0.5f), input);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(0).fingerId, 1);
    EXPECT_EQ(input.getTouch(1).fingerId, 2);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.x, 270.0f);
    EXPECT_FLOAT_EQ(input.getTouch(1).position.x, 810.0f);
    EXPECT_FLOAT_EQ(input.getTouch(1).position.y, 960.0f);

    mapper.handle(finger(SDL_FINGERUP, 77, 0.25f, 0.5f), input);
    input.beginFrame();
    input.beginFrame();  // the ended touch is gone after its one frame
    ASSERT_EQ(input.touchCount(), 1);
    // `getTouch` takes an index, not a finger id: with the first touch gone, the finger with id 2
    // moves to index 0.
    EXPECT_EQ(input.getTouch(0).fingerId, 2);

    // A new finger reuses the freed id 1; an unknown finger's motion is ignored.
    mapper.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.0f), input);
    EXPECT_FALSE(mapper.handle(finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f), input));
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    // Touches stand in order of arrival, so the newcomer with id 1 comes after the older finger
    // with id 2. Its y of 0 is the top edge, which is 1920 when counted from the bottom.
    EXPECT_EQ(input.getTouch(1).fingerId, 1);
    EXPECT_FLOAT_EQ(input.getTouch(1).position.y, 1920.0f);
}

TEST_F(SdlInputMapperTest, TapKeysTouchTheirHalfWhereEveryTapLandsForOneFrame) {
    struct Case {
        SDL_Keycode key;
        float x;
    };
    // engine::tapPoint on the 1080 x 1920 drawable: a quarter or three quarters across.
    const Case cases[] = {
        {SDLK_f, 270.0f}, {SDLK_LEFT, 270.0f}, {SDLK_j, 810.0f}, {SDLK_RIGHT, 810.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        // A new `Input` per case starts the touch count at zero, while the mapper is shared; that
        // is why the id is checked only against its lower bound.
        Input in;
        EXPECT_TRUE(mapper.handle(key(c.key), in));
        in.beginFrame();
        ASSERT_EQ(in.touchCount(), 1);
        EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
        EXPECT_FLOAT_EQ(in.getTouch(0).position.x, c.x);
        EXPECT_FLOAT_EQ(in.getTouch(0).position.y, 1920.0f * 0.35f);
        EXPECT_GE(in.getTouch(0).fingerId, SdlInputMapper::kKeyTapFirstId);
        // No key release was sent: the tap ends by itself on the second frame and is gone on the
        // third.
        in.beginFrame();
        ASSERT_EQ(in.touchCount(), 1);
        EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
        in.beginFrame();
        EXPECT_EQ(in.touchCount(), 0);
    }
}

TEST_F(SdlInputMapperTest, KeyRepeatDoesNotTapAgainAndEscapeIsBack) {
    mapper.handle(key(SDLK_f), input);
    mapper.handle(key(SDLK_f, 1), input);
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 1);

    struct Case {
        SDL_Keycode key;
        engine::Key is;
    };
    const Case cases[] = {{SDLK_ESCAPE, engine::Key::Back},
                          {SDLK_AC_BACK, engine::Key::Back},
                          {SDLK_p, engine::Key::Pause},
                          {SDLK_PAUSE, engine::Key::Pause}};
    // Neighbouring cases map to the same engine key, so the closing check that the key is no
    // longer down also ensures that the next case proves its own press.
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_TRUE(mapper.handle(key(c.key), input));
        input.beginFrame();
        EXPECT_TRUE(input.getKeyDown(c.is));
        input.beginFrame();
        EXPECT_FALSE(input.getKeyDown(c.is));
    }
    EXPECT_FALSE(mapper.handle(key(SDLK_q), input));
}

// Both touches share id 0, so they are told apart by position: x 100 and 400 become 200 and 800.
// The releases, though queued before the first frame, wait until the second, so neither press is
// lost.
TEST_F(SdlInputMapperTest, TwoClicksBetweenFramesAreTwoTouches) {
    // A quick double click while the game draws one frame: both presses reach the game.
    mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 10), input);
    mapper.handle(mouseButton(SDL_MOUSEBUTTONUP, 100, 10), input);
    mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 400, 10), input);
    mapper.handle(mouseButton(SDL_MOUSEBUTTONUP, 400, 10), input);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    for (const auto& t : input.touches()) {
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.phase, TouchPhase::Began);
    }
    EXPECT_LT(input.getTouch(0).position.x, input.getTouch(1).position.x);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    for (const auto& t : input.touches()) EXPECT_EQ(t.phase, TouchPhase::Ended);
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(SdlInputMapperTest, ReleaseAllCancelsHeldTouches) {
    mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), input);
    mapper.handle(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), input);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 2);
    // Covers a mouse press and a finger together. The cancellation shows at the next `beginFrame`
    // and, like an ended touch, lasts one frame.
    mapper.releaseAll(input);
    input.beginFrame();
    for (const auto& t : input.touches()) EXPECT_EQ(t.phase, TouchPhase::Canceled);
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
    // The mouse is free again: a new press begins a new touch.
    mapper.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), input);
    input.beginFrame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
}

}  // namespace
