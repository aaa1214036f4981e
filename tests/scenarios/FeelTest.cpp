// What a run feels like beyond the picture: buzzes for hops and falls, and sharing a score.
#include "GameFixture.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/services/Haptics.h"
#include "game/ui/GameOverScript.h"
#include "game/ui/Toast.h"

namespace scenario {
namespace {

using game::ApplicationModel;
using game::Haptics;

// The cast to a reference throws std::bad_cast if the engine runs on another device, so a wrong
// setup ends the test at once.
const engine::RecordingDevice& device(engine::Engine& e) {
    return dynamic_cast<const engine::RecordingDevice&>(e.device());
}

class FeelFixture : public GameFixture {
public:
    /// Starts a run, hops the left ball `hops` times, then lets it run off its track.
    bool hopsThenFall(int hops) {
        startRun();
        for (int i = 0; i < hops; ++i) {
            tap(true);
            // Gives the ball time to land, since a tap in the air does not hop and would leave no
            // buzz.
            seconds(0.6);
        }
        // Stops after 600 frames if the ball does not fall, so a broken run returns false instead
        // of hanging; callers assert on the result.
        for (int i = 0; i < 600 && !ApplicationModel::isGameOverState(); ++i) frames(1);
        return ApplicationModel::isGameOverState();
    }
};

TEST_F(FeelFixture, EachHopBuzzesLightlyAndAFallOnceHard) {
    boot();
    ASSERT_TRUE(hopsThenFall(1));
    const auto& pulses = device(engine()).pulses();
    // An assert, because the lines below index both entries.
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_FLOAT_EQ(pulses[0].strength, Haptics::HOP_STRENGTH);
    EXPECT_DOUBLE_EQ(pulses[0].seconds, Haptics::HOP_SECONDS);
    EXPECT_FLOAT_EQ(pulses[1].strength, Haptics::FALL_STRENGTH);
    EXPECT_DOUBLE_EQ(pulses[1].seconds, Haptics::FALL_SECONDS);
    EXPECT_GT(pulses[1].strength, pulses[0].strength);
    EXPECT_GT(pulses[1].time, pulses[0].time);
}

TEST_F(FeelFixture, ATapWhileTheBallIsInTheAirDoesNotBuzz) {
    boot();
    startRun();
    tap(true);
    frames(3);
    tap(true);  // mid-hop: no second hop, no second buzz
    frames(3);
    // One pulse comes from the first tap. The test ends six frames later, before a fall could add
    // its own.
    EXPECT_EQ(device(engine()).pulses().size(), 1u);
}

TEST_F(FeelFixture, TheEffectsSwitchSilencesTheBuzzesToo) {
    auto stored = std::make_unique<engine::MemoryPrefStore>();
    // Stored before boot, so the game starts with effects off and is not switched during the run.
    stored->setInt(game::Constants::SOUND_EFFECT_FLAG, 0);
    boot(std::move(stored));
    ASSERT_TRUE(hopsThenFall(1));
    EXPECT_TRUE(device(engine()).pulses().empty());
}

TEST_F(FeelFixture, SharingAScoreHandsOnItsLineAndSaysWhereItWent) {
    boot();
    ASSERT_TRUE(hopsThenFall(0));
    // The game over state comes first and its layer appears a little later, hence the wait before
    // buttons are pressed.
    seconds(0.5);
    ASSERT_TRUE(visible("GameOverLayer"));
    auto* toast = refs_.toast->get<game::Toast>();
    EXPECT_FALSE(visible("ToastPanel"));

    press("GameOverShareButton");
    ASSERT_EQ(device(engine()).shares().size(), 1u);
    EXPECT_EQ(device(engine()).shares()[0].text,
              "I scored " + std::to_string(ApplicationModel::score) + " in Duo Hop");
    EXPECT_TRUE(visible("ToastPanel"));
    EXPECT_EQ(text("ToastText"), "Score copied to the clipboard");
    EXPECT_FALSE(refs_.toast->get<game::Toast>()->panel->raycastTarget) << "it takes no taps";

    // Stops halfway through the fade that ends the showing time. The limit checked below, 0.9 ×
    // 0.75 = 0.675, leaves room for the frame steps.
    seconds(game::Toast::SHOW_SECONDS - game::Toast::FADE_SECONDS * 0.5);
    EXPECT_TRUE(toast->showing());
    EXPECT_LT(toast->panel->color.a, 0.9f * 0.75f) << "fading by now";
    // Passes the end of the showing time by half a fade, so the panel must be gone.
    seconds(game::Toast::FADE_SECONDS);
    EXPECT_FALSE(toast->showing());
    EXPECT_FALSE(visible("ToastPanel"));
}

TEST_F(FeelFixture, TheToastLeavesEveryGameOverButtonClearUprightAndLying) {
    boot();
    ASSERT_TRUE(hopsThenFall(0));
    seconds(0.5);
    press("GameOverShareButton");
    ASSERT_TRUE(visible("ToastPanel"));
    // The comparisons are strict, so rects that just share an edge do not count as overlapping.
    const auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    for (const engine::Vec2 size : {engine::Vec2{1080, 1920}, engine::Vec2{1920, 1080},
                                    engine::Vec2{540, 960}, engine::Vec2{1280, 720}}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        engine().setScreenSize(size);
        // Laid out directly instead of through a frame, so no time passes and the toast cannot run
        // out during the loop.
        engine().ui().layout(engine().scene(), size);
        const engine::Rect toast =
            engine().scene().find("ToastPanel")->get<engine::UIElement>()->screenRect();
        int buttons = 0;
        for (const auto& obj : engine().scene().objects()) {
            if (!obj->activeInHierarchy() || !obj->get<engine::Button>()) continue;
            const engine::Rect r = obj->get<engine::Button>()->screenRect();
            // Climbs the parents until it meets the game over layer or runs out; a null result
            // means that the button belongs to another screen.
            const engine::SceneObject* up = obj.get();
            while (up && up != refs_.gameOver) up = up->parent();
            if (!up) continue;
            ++buttons;
            EXPECT_FALSE(overlap(toast, r)) << obj->name();
            EXPECT_GE(r.x, 0.0f) << obj->name();
            EXPECT_LE(r.x + r.width, size.x) << obj->name();
            EXPECT_GE(r.y, 0.0f) << obj->name();
        }
        // Without this count the loop would also pass if it found no buttons at all.
        EXPECT_EQ(buttons, 6) << "home, retry, shop, leaderboard, rate, share";
    }
}

// The text is built by a static function, so no game has to boot; 0 gets the same wording as other
// scores.
TEST(GameOverShareText, NamesTheScoreAndTheGame) {
    EXPECT_EQ(game::GameOverScript::ShareText(123), "I scored 123 in Duo Hop");
    EXPECT_EQ(game::GameOverScript::ShareText(0), "I scored 0 in Duo Hop");
}

}  // namespace
}  // namespace scenario
