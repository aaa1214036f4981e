// The games service, the back key, rating and the device demonstration, driven through the
// real scene headless.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "ProcessHelpers.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/services/CommonHelper.h"
#include "game/services/NativeCallDemo.h"
#include "platform/time/FrameClock.h"
#include "platform/time/WallClock.h"

namespace scenario {
namespace {

using engine::WallClock;
using game::ApplicationModel;

constexpr int64_t kSecond = WallClock::kTicksPerSecond;

class ServicesFlow : public GameFixture {
protected:
    // The clock calls back into the fixture and reads now_ each time, so the game's wall time
    // moves only when a test changes now_, not as frames pass. It is put in after boot, so
    // whatever boot itself read came from the earlier clock.
    void bootWithManualClock() {
        boot();
        now_ = WallClock::ticksOf(2026, 5, 6, 20, 0);
        engine().wallClock() = WallClock([this] { return now_; });
    }
    const engine::RecordingDevice& device() {
        // A cast to a reference throws if the engine runs on another kind of device, so a wrong
        // setup fails at once.
        return dynamic_cast<const engine::RecordingDevice&>(engine().device());
    }
    game::CommonHelper& helper() { return on<game::CommonHelper>(refs_.controller); }
    /// One back press read at `atSeconds` past the test's start on the wall clock.
    void backAt(double atSeconds) {
        // The time is counted from the fixed start, not from the previous press, so it may also go
        // backwards: -3600 puts a press one hour before the start. The product is cut to whole
        // ticks.
        now_ = WallClock::ticksOf(2026, 5, 6, 20, 0) + static_cast<int64_t>(atSeconds * kSecond);
        engine().input().keyDown(engine::Key::Back);
        frames(1);
    }
    /// Plays well for `seconds`, then lets the balls fall.
    void playThenFall(double seconds) {
        startRun();
        // The player must act before each frame so that the frame sees its input, which is why
        // this loop steps the engine itself. Once the loop ends nobody steers, and the second loop
        // waits up to 900 frames, about 15 seconds, for the fall.
        game::AutoPlayer player;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            player.beforeFrame(engine());
            engine().frame(kDt);
        }
        for (int i = 0; i < 60 * 15 && !ApplicationModel::isGameOverState(); ++i) frames(1);
        ASSERT_TRUE(ApplicationModel::isGameOverState());
    }
    int requests(const std::string& kind) {
        int n = 0;
        // The comparison adds 1 for a matching kind and 0 otherwise.
        for (const auto& r : games().log()) n += r.kind == kind;
        return n;
    }
    /// Presses a leaderboard button and waits for the service: the screen request and then
    /// the scores each arrive on a later frame.
    void openLeaderboard(const std::string& button) {
        press(button);
        frames(2);
    }
    int64_t now_ = 0;
};

TEST_F(ServicesFlow, BackPressTimingsOnTheWallClock) {
    struct Case {
        const char* name;
        std::vector<double> presses;  ///< wall-clock seconds of each press
        int sentToBack;
        double recorded;  ///< wall-clock seconds of the press recorded at the end
    };
    // A press less than 4 s after the recorded one sends the game back and leaves the record
    // alone; a later one replaces the record. With presses at 0, 4 and 7.9, the second is exactly
    // 4 s late and is recorded, and the third is 3.9 s after it and sends the game back. A press
    // at -3600 after one at 10 gives a negative gap, which is also below 4.
    const Case cases[] = {
        {"the first press only records", {0.0}, 0, 0.0},
        {"a second press 3.9 s later sends the game back", {0.0, 3.9}, 1, 0.0},
        {"4 s later it becomes the new recorded press", {0.0, 4.0}, 0, 4.0},
        {"then a third within 4 s of it sends the game back", {0.0, 4.0, 7.9}, 1, 4.0},
        {"back in the game, the first press is still the recorded one", {0.0, 1.0, 3.0}, 2, 0.0},
        {"the clock set back between presses counts as soon", {10.0, -3600.0}, 1, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootWithManualClock();
        // Zero stands for no press yet.
        EXPECT_EQ(helper().recordedPress(), 0) << "nothing recorded before the first press";
        for (double t : c.presses) backAt(t);
        EXPECT_EQ(device().backgrounded(), c.sentToBack);
        EXPECT_EQ(helper().sentToBack(), c.sentToBack);
        EXPECT_EQ(helper().backPresses(), static_cast<int>(c.presses.size()));
        EXPECT_EQ(helper().recordedPress(), WallClock::ticksOf(2026, 5, 6, 20, 0) +
                                                static_cast<int64_t>(c.recorded * kSecond));
        // Each case expects its press counts to start from zero, so the engine is dropped before
        // the next one boots.
        engine_.reset();
    }
}

TEST_F(ServicesFlow, BackPressesWhilePausedFollowTheSameRule) {
    bootWithManualClock();
    startRun();
    frames(30);
    press("PauseButton");
    // Game time stands still here, so the 3.9 s between the presses can only come from the wall
    // clock.
    ASSERT_EQ(engine().clock().timeScale(), 0.0f);
    backAt(0.0);
    backAt(3.9);
    EXPECT_EQ(device().backgrounded(), 1);
    EXPECT_EQ(engine().clock().timeScale(), 0.0f) << "the back rule does not resume the run";
}

TEST_F(ServicesFlow, TheVirtualWallClockFollowsFrameTimeAndCanBeSetBack) {
    boot();  // the virtual wall clock of headless runs
    const int64_t before = engine().wallClock().now();
    frames(60);
    // Sixty frames make one second; the margin of a millisecond takes up the rounding of the
    // single steps.
    EXPECT_NEAR(static_cast<double>(engine().wallClock().now() - before), 1.0 * kSecond,
                0.001 * kSecond);
    // Two hours back outweighs the one second gained above, so the clock must now read earlier
    // than at the start.
    engine().wallClock().shift(-7200.0);
    EXPECT_LT(engine().wallClock().now(), before);
}

// The store app's market: link where one takes it (a phone), the store's https page elsewhere.
TEST_F(ServicesFlow, RateOnHomeAndGameOverOpensTheSameStorePage) {
    for (const bool storeApp : {false, true}) {
        SCOPED_TRACE(storeApp ? "a phone with a store app" : "a desktop");
        boot();
        // The accessor gives a const device, hence the cast. The switch is set after boot, which
        // makes the device, and before the first tap that reads it.
        const_cast<engine::RecordingDevice&>(device()).storeApp = storeApp;
        press("RateButton");
        playThenFall(3.0);
        press("GameOverRateButton");
        // The entries are read by index below, so a wrong count has to stop the test here.
        ASSERT_EQ(device().opened().size(), 2u);
        const std::string& page =
            storeApp ? game::Constants::ANDROID_MARKET_URL : game::Constants::ANDROID_APP_URL;
        EXPECT_EQ(device().opened()[0], page);
        EXPECT_EQ(device().opened()[1], page);
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // the prefix of the address.
        EXPECT_EQ(device().opened()[0].rfind(storeApp ? "market://details?id=" : "https://", 0),
                  0u);
        // Called by hand so that the second pass boots from a clean state; the test framework
        // calls it once more after the body.
        TearDown();
    }
}

TEST_F(ServicesFlow, ARunThatDoesNotBeatTheStoredBestReportsNothing) {
    auto prefs = std::make_unique<engine::MemoryPrefStore>();
    // The best is stored before boot so that the game starts with it, and it is set far beyond
    // what three seconds of play can score. The score above zero below shows that the run did
    // count, so the missing report is due to the best alone.
    prefs->setInt(game::Constants::BEST_SCORE, 100000);
    boot(std::move(prefs));
    playThenFall(3.0);
    EXPECT_GT(ApplicationModel::score, 0);
    EXPECT_EQ(requests("reportScore"), 0);
    EXPECT_TRUE(games().scores().rows().empty());
    EXPECT_FALSE(visible("NewBestBadge"));
}

TEST_F(ServicesFlow, TheLeaderboardShowsTheBestScoresInFrontAndCloses) {
    boot();
    playThenFall(3.0);
    const int score = ApplicationModel::score;
    ASSERT_GT(score, 0);
    // The first run on an empty store beats the best, so exactly one score is reported; that is
    // why row 2 must stay hidden below.
    ASSERT_EQ(games().scores().rows().size(), 1u);

    openLeaderboard("GameOverRankButton");
    EXPECT_EQ(requests("showLeaderboards"), 1);
    EXPECT_TRUE(visible("LeaderboardLayer"));
    EXPECT_TRUE(visible("GameOverLayer")) << "the screen behind stays";
    EXPECT_EQ(text("LeaderboardScore1"), std::to_string(score));
    EXPECT_EQ(text("LeaderboardPlayer1"), "tester  (you)");
    EXPECT_EQ(text("LeaderboardDate1"), "2026-01-01");  // the virtual wall clock's day
    EXPECT_TRUE(visible("LeaderboardRowMark1"));
    EXPECT_FALSE(visible("LeaderboardRow2"));

    // A tap on the retry button's spot lands on the leaderboard, not on the screen behind.
    const engine::Vec2 retry =
        engine().scene().find("RetryButton")->get<engine::UIElement>()->screenRect().center();
    // A raw touch is used because the button is covered. The same id, 77, joins the press and the
    // release, and a frame between them lets the game see both. Had the retry button heard it, the
    // game would have left the game-over state.
    engine().input().touchDown(77, retry);
    frames(1);
    engine().input().touchUp(77);
    frames(1);
    EXPECT_TRUE(ApplicationModel::isGameOverState());

    press("LeaderboardCloseButton");
    EXPECT_FALSE(visible("LeaderboardLayer"));
    EXPECT_TRUE(visible("GameOverLayer"));
    press("GameOverHomeButton");
    openLeaderboard("RankButton");
    EXPECT_TRUE(visible("LeaderboardLayer"));
    // The count goes from 1 to 2, so reopening asks the service again instead of showing the old
    // list.
    EXPECT_EQ(requests("showLeaderboards"), 2);
}

TEST_F(ServicesFlow, ASignedOutPlayerStillPlaysAndTheScoreWaitsForASignIn) {
    // Must be set before boot, because the sign-in is asked for during launch.
    signedOut_ = true;
    boot();
    EXPECT_FALSE(games().isAuthenticated());
    EXPECT_EQ(requests("signIn"), 1);
    playThenFall(3.0);
    const int score = ApplicationModel::score;
    ASSERT_GT(score, 0);
    EXPECT_EQ(game::SharedPreferences::LoadBestScore(), score) << "the best is kept locally";
    ASSERT_EQ(games().scores().rows().size(), 1u);
    // The score made while signed out is kept in the table and marked as waiting, not dropped.
    EXPECT_TRUE(games().scores().rows()[0].waiting);
    EXPECT_FALSE(games().log().back().signedIn);

    openLeaderboard("GameOverRankButton");
    EXPECT_EQ(requests("showLeaderboards"), 1) << "asked for even while signed out";
    EXPECT_TRUE(visible("LeaderboardStatus"));
    EXPECT_NE(text("LeaderboardStatus").find("Not signed in"), std::string::npos);
    press("LeaderboardCloseButton");
    press("RetryButton");
    EXPECT_TRUE(ApplicationModel::isPlayingState()) << "the next run starts as usual";
}

TEST_F(ServicesFlow, TheDemonstrationShowsItsToastsInTheGame) {
    boot();
    // The demonstration is switched on by the test and gets one frame before its buttons are
    // pressed.
    refs_.nativeDemo->setActive(true);
    frames(1);
    press("ToastButton");
    EXPECT_TRUE(visible("ToastPanel"));
    EXPECT_EQ(text("ToastText"), game::NativeCallDemo::TOAST_TEXT);
    press("ToastByPluginButton");
    EXPECT_EQ(text("NativeCallDemoText"), "MakeToastByPlugin");
    // This device has no plugin to run, so the player gets a toast saying so, while the attempted
    // launch is still recorded and checked below.
    EXPECT_EQ(text("ToastText"), engine::DesktopDevice::kNoPluginToast);
    ASSERT_EQ(device().pluginLaunches().size(), 1u);
    EXPECT_EQ(device().pluginLaunches()[0],
              "com.obru.mypluginone.ActivityLauncher com.obru.mypluginone.NativeActivity");
    seconds(2.5);
    EXPECT_FALSE(visible("ToastPanel"));
}

// Two separate processes share one preference file, so whatever the second one shows must have
// been written to disk by the first. The scores lie in a file of their own, named after the
// preference file.
TEST(ServicesProcess, ScoresMadeSignedOutShowAfterTheNextLaunchSignsIn) {
    TempDir dir;
    const std::string prefs = dir.file("prefs.db");
    ProcessResult first = runDuohop("--headless --autoplay=novice --seed 4 --signed-out --prefs '" +
                                    prefs + "' --dump '" + dir.file("first.json") + "'");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string a = readFile(dir.file("first.json"));
    EXPECT_NE(a.find("\"signedIn\": false"), std::string::npos);
    EXPECT_NE(a.find("\"waiting\": true"), std::string::npos) << a;
    EXPECT_TRUE(std::filesystem::exists(dir.file("prefs.scores.db")));

    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the process starts.
    std::ofstream(dir.file("board.txt")) << "0.5 press RankButton\n";
    ProcessResult second =
        runDuohop("--headless --seconds 1 --prefs '" + prefs + "' --script '" +
                  dir.file("board.txt") + "' --dump '" + dir.file("second.json") + "'");
    ASSERT_EQ(second.status, 0) << second.out;
    const std::string b = readFile(dir.file("second.json"));
    EXPECT_NE(b.find("\"signedIn\": true"), std::string::npos);
    EXPECT_EQ(b.find("\"waiting\": true"), std::string::npos) << "published at the sign-in";
    // The expected score is taken from the first dump, so the test does not depend on what the
    // novice player happens to reach.
    EXPECT_NE(
        b.find("\"LeaderboardScore1\": \"" + std::to_string(jsonInt(a, "best_score1")) + "\""),
        std::string::npos)
        << b;
}

TEST(ServicesProcess, AScriptSetsTheClockBackBetweenTwoBackPresses) {
    TempDir dir;
    // The press at 1 is recorded. The one at 6 comes 5 s later, past the limit of 4, and replaces
    // it. After the clock goes back, the press at 7.5 reads as 3598.5 s before the recorded one, a
    // negative gap, so it sends the game back: three presses, one send.
    std::ofstream(dir.file("back.txt")) << "1 key back\n"
                                           "6 key back\n"  // 5 s later: recorded afresh
                                           "7 clock -3600\n"
                                           "7.5 key back\n";  // an hour before it: soon
    ProcessResult r = runDuohop("--headless --seconds 8 --script '" + dir.file("back.txt") +
                                "' --dump '" + dir.file("end.json") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string dump = readFile(dir.file("end.json"));
    EXPECT_EQ(jsonInt(dump, "presses"), 3);
    EXPECT_EQ(jsonInt(dump, "sentToBack"), 1);
    EXPECT_EQ(jsonInt(dump, "movedToBack"), 1);
}

}  // namespace
}  // namespace scenario
