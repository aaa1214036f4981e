/*
 * Plays whole runs through the real engine, headless in style: a test boots a game, presses
 * buttons by name or puts fingers down, advances frames and compares the screens, model, stored
 * values, sounds and clock. State flows from input through a frame into ApplicationModel,
 * GameController and the scene, so a check on an input's effect needs a frame after it. The calls
 * go in a fixed order: boot() first, then startRun() or the button presses, then time. Tests that
 * need a long run let AutoPlayer act before each frame, and a run ends by itself once nobody hops.
 */
#include "GameFixture.h"

#include <climits>

#include "game/autoplay/AutoPlayer.h"
#include "game/balls/Ball3D.h"
#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "game/track/MapCube.h"
#include "game/ui/FadeInOutAnim.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/input/ScreenSide.h"
#include "platform/render/Renderers.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Timers.h"

namespace scenario {
namespace {

using game::ApplicationModel;
using game::GameController;
using game::SharedPreferences;

// Adds each comparison as 0 or 1 over the whole play log, so expecting exactly 1 also rules out a
// repeated sound.
int clipsPlayed(engine::Engine& e, const std::string& clip) {
    int n = 0;
    for (const auto& p : e.audio().plays()) n += p.clip == clip;
    return n;
}

TEST_F(GameFixture, StartsOnTheHomeScreenWithTheOverlayUp) {
    boot();
    EXPECT_TRUE(visible("HomeLayer"));
    EXPECT_FALSE(visible("GameOverLayer"));
    EXPECT_FALSE(visible("PauseLayer"));
    EXPECT_FALSE(visible("How2PlayLayer"));
    EXPECT_FALSE(visible("ScoreButton"));
    EXPECT_FALSE(visible("PauseButton"));
    EXPECT_EQ(ApplicationModel::state(), game::GameStates::Start);
    EXPECT_FALSE(GameController::gameStatus);
    // The overlay needs time to fade up, so its alpha is read after 0.6 s and may be at or above
    // 1.
    seconds(0.6);
    EXPECT_GE(refs_.controller->get<game::FadeInOutAnim>()->alpha(), 1.0f);
}

TEST_F(GameFixture, HowToPlayShowsUntilLeftSixTimesAndCountsBothButtons) {
    boot();
    // Odd visits leave through the home button and even ones through the play button, three of
    // each, so a count equal to the visit number proves that both exits are counted.
    for (int visit = 1; visit <= 6; ++visit) {
        press("PlayButton");
        ASSERT_TRUE(visible("How2PlayLayer")) << visit;
        EXPECT_FALSE(visible("HomeLayer"));
        press(visit % 2 ? "How2PlayHomeButton" : "How2PlayPlayButton");
        EXPECT_EQ(SharedPreferences::LoadHow2PlayCount(), visit);
        EXPECT_FALSE(visible("How2PlayLayer"));
        // Leaving by the play button has started a run, which must be paused and left before
        // PlayButton can be pressed again for the next visit.
        if (visit % 2 == 0) {
            EXPECT_TRUE(ApplicationModel::isPlayingState());
            press("PauseButton");
            press("PauseHomeButton");
        }
        EXPECT_TRUE(visible("HomeLayer"));
    }
    // The stored count is now 6, so the seventh press skips the instructions and goes straight
    // into a run.
    press("PlayButton");
    EXPECT_FALSE(visible("How2PlayLayer"));
    EXPECT_TRUE(ApplicationModel::isPlayingState());
}

TEST_F(GameFixture, ARunEndsInGameOverAndStoresTheBestScoreAndTheBonusBalance) {
    boot();
    startRun();
    ASSERT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_TRUE(visible("ScoreButton"));
    EXPECT_TRUE(visible("PauseButton"));
    EXPECT_FALSE(visible("HomeLayer"));

    // Play well until a bonus has been picked up, then let go: the balls run off the track.
    game::AutoPlayer player;
    // The bound is 120 s at 60 frames a second, so a run without pickups fails at the assertion
    // below instead of looping on.
    for (int i = 0; i < 60 * 120 && ApplicationModel::bonusScore < 2; ++i) {
        player.beforeFrame(engine());
        engine().frame(kDt);
    }
    ASSERT_GE(ApplicationModel::bonusScore, 2) << "no bonus picked up in two minutes";
    EXPECT_EQ(text("BonusScoreText"), std::to_string(ApplicationModel::bonusScore));
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), 0) << "the balance is stored at game over only";
    // Without the player nobody hops any more, so the run has to end within these ten seconds.
    for (int i = 0; i < 60 * 10 && !ApplicationModel::isGameOverState(); ++i) engine().frame(kDt);
    ASSERT_TRUE(ApplicationModel::isGameOverState());

    const int score = ApplicationModel::score;
    EXPECT_GT(score, 0);
    EXPECT_FALSE(GameController::gameStatus);
    // No best score was set before this run, so its positive score must become the best. The
    // store, the badge, both texts, the fanfare and the leaderboard are checked against that one
    // value.
    EXPECT_EQ(SharedPreferences::LoadBestScore(), score);
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), ApplicationModel::bonusScore);
    EXPECT_TRUE(visible("GameOverLayer"));
    EXPECT_TRUE(visible("NewBestBadge"));
    EXPECT_FALSE(visible("ScoreButton"));
    EXPECT_FALSE(visible("PauseButton"));
    EXPECT_EQ(text("GameOverScoreText"), std::to_string(score));
    EXPECT_EQ(text("BestScoreText"), std::to_string(score));
    EXPECT_EQ(clipsPlayed(engine(), "Audio/fall"), 1);
    EXPECT_EQ(clipsPlayed(engine(), "Audio/highscore"), 1);
    // The rows are read through the concrete local service, so this test needs the engine to run
    // with it. A single row means that the run was submitted once.
    const auto* leaderboard = dynamic_cast<engine::LocalGamesServices*>(&engine().games());
    ASSERT_EQ(leaderboard->scores().rows().size(), 1u);
    EXPECT_EQ(leaderboard->scores().rows()[0].score, score);

    // The balls hang where they fell; nothing moves until the next run.
    const engine::Vec3 hung = refs_.ballLeft->position();
    seconds(1.0);
    EXPECT_EQ(refs_.ballLeft->position(), hung);

    // Retry: the same score again is no new best.
    press("RetryButton");
    EXPECT_FALSE(visible("GameOverLayer"));
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_EQ(ApplicationModel::score, 0);
    // The retry must put the ball back at its starting place, not leave it where it fell; x =
    // -3.75 is also where the first left cube appears.
    EXPECT_EQ(refs_.ballLeft->position(), engine::Vec3(-3.75f, 0.7f, 2.0f));
}

TEST_F(GameFixture, AnEqualScoreShowsNoBadgeAndPlaysNoFanfare) {
    boot();
    // Set before the run so that it ties: the stored best is 2 and the run scores 1 + 1 = 2. A
    // comparison that accepted equal scores would show the badge and play the fanfare.
    SharedPreferences::SaveInt("best_score1", 2);  // what a run without a single hop scores
    startRun();
    for (int i = 0; i < 60 * 15 && !ApplicationModel::isGameOverState(); ++i) engine().frame(kDt);
    ASSERT_TRUE(ApplicationModel::isGameOverState());
    EXPECT_EQ(ApplicationModel::score, 2) << "one point for each side's first cube";
    EXPECT_FALSE(visible("NewBestBadge"));
    EXPECT_EQ(text("BestScoreText"), "2");
    EXPECT_EQ(clipsPlayed(engine(), "Audio/highscore"), 0);
    // The fall was logged in the same run, so the missing fanfare is not just a lack of sound.
    EXPECT_EQ(clipsPlayed(engine(), "Audio/fall"), 1);
    press("GameOverHomeButton");
    EXPECT_FALSE(visible("GameOverLayer"));
    EXPECT_TRUE(visible("HomeLayer"));
}

TEST_F(GameFixture, PauseFreezesTheRunAndResumeCarriesOn) {
    boot();
    startRun();
    seconds(2.0);
    press("PauseButton");
    ASSERT_TRUE(visible("PauseLayer"));
    EXPECT_EQ(engine().clock().timeScale(), 0.0f);
    EXPECT_FALSE(GameController::gameStatus);
    // Pausing does not change the model's state. A paused run is told from a moving one by
    // gameStatus, which is false here while the state is still playing.
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_EQ(refs_.controller->get<game::FadeInOutAnim>()->alpha(), 1.0f);
    const engine::Vec3 ball = refs_.ballLeft->position();
    const double gameTime = engine().clock().time();
    // Frames keep being run for 3 s with the time scale at 0, so the tap gets its chance to be
    // handled while the game clock gains nothing.
    tap(true);
    seconds(3.0);
    EXPECT_EQ(refs_.ballLeft->position(), ball);
    EXPECT_EQ(engine().clock().time(), gameTime);
    EXPECT_FALSE(refs_.ballLeft->get<game::Ball3D>()->isJumping) << "taps while paused do nothing";

    press("ResumeButton");
    EXPECT_FALSE(visible("PauseLayer"));
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    EXPECT_TRUE(GameController::gameStatus);
    EXPECT_LE(refs_.controller->get<game::FadeInOutAnim>()->alpha(), 0.0f);
    seconds(0.5);
    // The balls travel towards larger z, so passing the frozen position shows that the run has
    // moved on from there.
    EXPECT_GT(refs_.ballLeft->position().z, ball.z);
}

TEST_F(GameFixture, LeavingAPausedRunKeepsTheStoredScoresAndAFreshRunStartsNormally) {
    // The values must be written before boot(), which takes over the store and lets the home
    // screen load from it.
    auto stored = std::make_unique<engine::MemoryPrefStore>();
    stored->setInt("best_score1", 50);
    stored->setInt("bonus_score1", 9);
    boot(std::move(stored));
    EXPECT_EQ(ApplicationModel::bonusScore, 9) << "loaded by the home screen";
    press("PlayButton");
    press("How2PlayPlayButton");
    game::AutoPlayer player;
    // Stops at the first pickup, when the shown balance leaves the stored 9, so there is something
    // to drop on leaving.
    for (int i = 0; i < 60 * 90 && ApplicationModel::bonusScore == 9; ++i) {
        player.beforeFrame(engine());
        engine().frame(kDt);
    }
    ASSERT_GT(ApplicationModel::bonusScore, 9);
    press("PauseButton");
    press("PauseHomeButton");
    EXPECT_TRUE(visible("HomeLayer"));
    EXPECT_FALSE(visible("PauseLayer"));
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    EXPECT_FALSE(GameController::gameStatus);
    // Leaving a run does not reset the model's state either, so the state alone cannot tell
    // whether a run is active; gameStatus can.
    EXPECT_TRUE(ApplicationModel::isPlayingState());
    // Pickups count in memory until game over stores them. Leaving early skips that step, so the
    // balance returns to the stored 9.
    EXPECT_EQ(ApplicationModel::bonusScore, 9) << "the run's pickups are dropped";
    EXPECT_EQ(SharedPreferences::LoadBestScore(), 50);
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), 9);
    const int timersAfterLeaving = engine().timers().liveCount();
    EXPECT_EQ(timersAfterLeaving, 0) << "cube spawning stopped";

    press("PlayButton");
    press("How2PlayPlayButton");
    EXPECT_TRUE(GameController::gameStatus);
    EXPECT_EQ(ApplicationModel::score, 0);
    EXPECT_EQ(text("ScoreText"), "0");
    seconds(1.05);
    // At 1.05 s the first left cube has come and the first right one, due at 1.5 s, has not.
    // Timers left over from the abandoned run would push the count above 2.
    EXPECT_EQ(engine().timers().liveCount(), 2);
}

TEST_F(GameFixture, ABonusBalanceAtTheLimitStaysThereThroughPickupsAndGameOver) {
    auto stored = std::make_unique<engine::MemoryPrefStore>();
    // One below the limit: the first pickup gives INT_MAX, and a plain addition for the second
    // would overflow a signed int, so the balance has to stop there.
    stored->setInt("bonus_score1", INT_MAX - 1);
    boot(std::move(stored));
    startRun();
    // Two pickups: the first reaches the limit, the second would pass it.
    game::AutoPlayer player;
    // Pickups are counted by their sound, because the balance itself no longer changes once it is
    // at the limit.
    for (int i = 0; i < 60 * 240 && clipsPlayed(engine(), "Audio/bonus") < 2; ++i) {
        player.beforeFrame(engine());
        engine().frame(kDt);
    }
    ASSERT_GE(clipsPlayed(engine(), "Audio/bonus"), 2) << "two bonuses not picked up in 4 min";
    EXPECT_EQ(ApplicationModel::bonusScore, INT_MAX);
    EXPECT_EQ(text("BonusScoreText"), std::to_string(INT_MAX));
    for (int i = 0; i < 60 * 10 && !ApplicationModel::isGameOverState(); ++i) engine().frame(kDt);
    ASSERT_TRUE(ApplicationModel::isGameOverState());
    // Game over stores the balance, so the limit has to survive that step as well as the pickups.
    EXPECT_EQ(SharedPreferences::LoadBonusScore(), INT_MAX);
}

TEST_F(GameFixture, FirstCubesArriveAfterOneAndAHalfSecondsAndSinkOntoTheTrack) {
    boot();
    startRun();
    // Finds the first cube at exactly this x. Comparing floats with == works because 3.75 has an
    // exact binary form, and the cast gives both returns the same pointer type.
    auto placed = [&](float x) {
        for (const auto& obj : engine().scene().objects())
            if (obj->tag() == "CubeItem" && obj->position().x == x) return obj.get();
        return static_cast<engine::SceneObject*>(nullptr);
    };
    // The run started during the last frame of startRun(): count game time from there.
    const double started = engine().clock().time();
    while (engine().clock().time() - started < 0.98) engine().frame(kDt);
    // At 60 frames a second the loop above ends after 59 frames, at 0.983 s, so the next single
    // frame is the one that reaches 1.0 s. The right side works the same way: 89 frames give 1.483
    // s and the next gives 1.5 s.
    EXPECT_EQ(placed(-3.75f), nullptr);
    engine().frame(kDt);  // 1.0 s
    engine::SceneObject* left = placed(-3.75f);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->position().z, 50.0f);
    // The cube appears high above the track and sinks while the run goes on. By 2.5 s it must rest
    // at exactly 0, so the movement has to end on the value, not near it.
    EXPECT_GT(left->position().y, 9.0f);
    EXPECT_EQ(placed(3.75f), nullptr);
    while (engine().clock().time() - started < 1.48) engine().frame(kDt);
    EXPECT_EQ(placed(3.75f), nullptr);
    engine().frame(kDt);  // 1.5 s
    ASSERT_NE(placed(3.75f), nullptr);
    EXPECT_EQ(placed(3.75f)->position().z, 50.0f);
    seconds(1.0);
    EXPECT_EQ(left->position().y, 0.0f);
}

TEST_F(GameFixture, TwoFingerRules) {
    struct Case {
        const char* name;
        std::vector<float> fingers;  // x fractions, all beginning in the same frame
        bool leftHops, rightHops;
    };
    // With two fingers, a hop needs one on each half: 0.1 and 0.3 are both left, so neither ball
    // hops. In the three-finger row the first two decide alone, although 0.8 would have made a
    // valid pair with 0.2.
    const Case cases[] = {
        {"halves differ", {0.2f, 0.8f}, true, true},
        {"both on the left", {0.1f, 0.3f}, false, false},
        {"both on the right", {0.6f, 0.9f}, false, false},
        {"third finger ignored", {0.2f, 0.3f, 0.8f}, false, false},
        {"exact middle counts as left", {0.5f}, true, false},
        {"one finger right", {0.7f}, false, true},
    };
    for (const Case& c : cases) {
        boot();
        startRun();
        seconds(0.5);
        // The fingers go down with no frame between them, so the game sees them begin together;
        // the index serves as the pointer id.
        for (size_t i = 0; i < c.fingers.size(); ++i) fingerDown(static_cast<int>(i), c.fingers[i]);
        frames(1);
        EXPECT_EQ(refs_.ballLeft->get<game::Ball3D>()->isJumping, c.leftHops) << c.name;
        EXPECT_EQ(refs_.ballRight->get<game::Ball3D>()->isJumping, c.rightHops) << c.name;
        for (size_t i = 0; i < c.fingers.size(); ++i) engine().input().touchUp(static_cast<int>(i));
        // Ends this case's game so the next one starts fresh. The pointers in refs_ belong to the
        // old scene and must not be used before the next boot().
        engine_.reset();
    }
}

// Every touch-down counts, also several of one pointer (quick mouse clicks while one frame
// is drawn): each is a touch of its own, and a pair in one frame follows the two-finger rules.
TEST_F(GameFixture, EveryPressOfOnePointerWithinAFrameCounts) {
    using engine::ScreenSide;
    struct Case {
        const char* name;
        bool holdFirst;                  // the pointer is already down on the left before
        std::vector<ScreenSide> clicks;  // down and up of pointer 0, all within one frame
        bool leftHops, rightHops;
    };
    // The order of the halves makes no difference, but two clicks on one half cancel like two
    // fingers there. In the last row the earlier hold is over and must not pair with the new
    // press, so the right ball hops alone.
    const Case cases[] = {
        {"two clicks on the two halves", false, {ScreenSide::Left, ScreenSide::Right}, true, true},
        {"the right half first", false, {ScreenSide::Right, ScreenSide::Left}, true, true},
        {"two clicks on one half", false, {ScreenSide::Left, ScreenSide::Left}, false, false},
        {"released and pressed again", true, {ScreenSide::Right}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        startRun();
        seconds(0.5);
        const engine::Vec2 screen = engine().screenSize();
        if (c.holdFirst) {
            engine().input().touchDown(0, engine::tapPoint(ScreenSide::Left, screen));
            frames(30);  // that hop is over (0.375 s) before the new press
            ASSERT_TRUE(ApplicationModel::isPlayingState());
            ASSERT_FALSE(refs_.ballLeft->get<game::Ball3D>()->isJumping);
            // Released with no frame before the next press, so the release and the new touch-down
            // arrive in the same frame.
            engine().input().touchUp(0);
        }
        // The pointer is up again before the frame runs, so looking at its final state would miss
        // these clicks; the touch-downs themselves have to be kept.
        for (ScreenSide side : c.clicks) {
            engine().input().touchDown(0, engine::tapPoint(side, screen));
            engine().input().touchUp(0);
        }
        frames(1);
        EXPECT_EQ(refs_.ballLeft->get<game::Ball3D>()->isJumping, c.leftHops);
        EXPECT_EQ(refs_.ballRight->get<game::Ball3D>()->isJumping, c.rightHops);
        engine_.reset();
    }
}

TEST_F(GameFixture, ThePauseKeyPausesARunAndResumesItAndIsIgnoredElsewhere) {
    boot();
    // The test sends this key down four times without a key up, so it relies on each call counting
    // as a new press.
    engine().input().keyDown(engine::Key::Pause);
    frames(1);
    EXPECT_TRUE(visible("HomeLayer")) << "no run to pause on the home screen";
    EXPECT_FALSE(visible("PauseLayer"));

    startRun();
    seconds(1.0);
    const int score = ApplicationModel::score;
    engine().input().keyDown(engine::Key::Pause);
    frames(1);
    ASSERT_TRUE(visible("PauseLayer"));
    EXPECT_EQ(engine().clock().timeScale(), 0.0f);
    EXPECT_FALSE(GameController::gameStatus);
    const engine::Vec3 ball = refs_.ballLeft->position();
    seconds(1.0);
    EXPECT_EQ(refs_.ballLeft->position(), ball);

    engine().input().keyDown(engine::Key::Pause);
    frames(1);
    EXPECT_FALSE(visible("PauseLayer"));
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    EXPECT_TRUE(GameController::gameStatus);
    EXPECT_EQ(ApplicationModel::score, score) << "the same run goes on";
    seconds(0.5);
    EXPECT_GT(refs_.ballLeft->position().z, ball.z);

    // Over: the key does nothing on the game-over screen.
    while (ApplicationModel::isPlayingState()) frames(1);
    seconds(1.0);
    ASSERT_TRUE(visible("GameOverLayer"));
    engine().input().keyDown(engine::Key::Pause);
    frames(1);
    EXPECT_FALSE(visible("PauseLayer"));
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
}

TEST_F(GameFixture, AHeldFingerHopsOnceAndASecondFingerLaterHopsItsOwnSide) {
    boot();
    startRun();
    seconds(0.5);
    fingerDown(1, 0.25f);
    frames(1);
    auto& left = *refs_.ballLeft->get<game::Ball3D>();
    auto& right = *refs_.ballRight->get<game::Ball3D>();
    EXPECT_TRUE(left.isJumping);
    // The hop reaches the inner sub-lane after 0.375 s while the finger stays down; there is no
    // cube there at the start, so look before the ball has dropped out of the run.
    frames(24);
    // One frame plus 24 is 25 frames, about 0.417 s, just past the 0.375 s hop. The run must still
    // be going, or isJumping would say nothing about the held finger.
    ASSERT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_FALSE(left.isJumping) << "landed, and the held finger starts no second hop";
    EXPECT_FALSE(left.atleftPosition);
    fingerDown(2, 0.75f);  // touch 1 is held, only touch 1 of the pair begins
    frames(1);
    // A held finger neither hops again nor cancels the new one: the two-finger rules count touches
    // that begin in the frame, and here that is the right one alone.
    EXPECT_FALSE(left.isJumping);
    EXPECT_TRUE(right.isJumping);
}

TEST_F(GameFixture, TouchesOnTheHudDoNotHop) {
    boot();
    startRun();
    seconds(0.5);
    auto* scoreButton = engine().scene().find("ScoreButton");
    // Aims at the middle of the button's own screen rectangle, since fingerDown() takes just an x
    // fraction. The run must have started, as the button is hidden on the home screen.
    engine().input().touchDown(3, scoreButton->get<engine::UIElement>()->screenRect().center());
    frames(1);
    EXPECT_FALSE(refs_.ballLeft->get<game::Ball3D>()->isJumping);
    EXPECT_FALSE(refs_.ballRight->get<game::Ball3D>()->isJumping);
}

TEST_F(GameFixture, AChosenKitShowsOnTheBallsFromTheNextRun) {
    boot();
    auto material = [&](engine::SceneObject* ball) {
        return ball->get<engine::MeshRenderer>()->sharedMaterial()->path;
    };
    EXPECT_EQ(material(refs_.ballLeft), "Materials/Balls/Left/left_0");
    SharedPreferences::setCurrentBallKit(3);
    // Frames pass between the choice and the check, so a kit that was picked up during ordinary
    // updates would show here.
    seconds(0.5);
    EXPECT_EQ(material(refs_.ballLeft), "Materials/Balls/Left/left_0") << "not before the next run";
    startRun();
    // The number at the end of the material path follows the chosen kit, 3 on both sides.
    EXPECT_EQ(material(refs_.ballLeft), "Materials/Balls/Left/left_3");
    EXPECT_EQ(material(refs_.ballRight), "Materials/Balls/Right/right_3");
}

TEST_F(GameFixture, TheSoundButtonsSwitchEffectsAtOnce) {
    boot();
    EXPECT_TRUE(visible("On"));
    press("SoundEffectButton");
    EXPECT_FALSE(SharedPreferences::isEffectSoundOn());
    startRun();
    // The run is played to its fall, which makes a sound when effects are on, so the empty log
    // below has something to prove. It also covers the button presses since boot().
    for (int i = 0; i < 60 * 15 && !ApplicationModel::isGameOverState(); ++i) engine().frame(kDt);
    ASSERT_TRUE(ApplicationModel::isGameOverState());
    EXPECT_TRUE(engine().audio().plays().empty());
}

}  // namespace
}  // namespace scenario
