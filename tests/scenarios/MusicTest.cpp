/*
 * Checks the background music through the audio engine's log of music changes and its current
 * playing and paused state. Each test boots the scene, presses the real buttons and then looks at
 * both, since the log shows a restart that the current state alone would hide.
 */
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/persistence/Constants.h"
#include "game/services/BackgroundMusic.h"

namespace scenario {
namespace {

using game::BackgroundMusic;

// Needs at least one logged change, as back() on an empty list is undefined.
const engine::Audio::MusicChange& lastChange(engine::Engine& e) {
    return e.audio().musicChanges().back();
}

TEST_F(GameFixture, MusicRisesInOnTheHomeScreenUnderTheEffects) {
    boot();
    ASSERT_TRUE(visible("HomeLayer"));
    EXPECT_EQ(engine().audio().musicClip(), "Audio/music");
    ASSERT_EQ(engine().audio().musicChanges().size(), 1u);
    EXPECT_EQ(lastChange(engine()).action, "play");
    EXPECT_DOUBLE_EQ(lastChange(engine()).fade, BackgroundMusic::FADE_IN_SECONDS);
    EXPECT_LT(engine().audio().musicVolume(), 0.5f) << "the effects play at 1";
}

TEST_F(GameFixture, TheMusicSwitchTakesEffectInTheFrameItIsPressed) {
    boot();
    press("SoundBackgroundButton");  // off
    EXPECT_FALSE(engine().audio().musicPlaying());
    EXPECT_EQ(lastChange(engine()).action, "stop");
    EXPECT_LE(lastChange(engine()).fade, 0.15);
    seconds(1.0);
    // Sixty more frames show that nothing run per frame starts the music again while the switch is
    // off.
    EXPECT_FALSE(engine().audio().musicPlaying()) << "stays off";
    press("SoundBackgroundButton");  // on again
    EXPECT_TRUE(engine().audio().musicPlaying());
    EXPECT_EQ(lastChange(engine()).action, "play");
}

TEST_F(GameFixture, MusicHoldsWhileTheRunIsPausedAndPlaysOnAfter) {
    boot();
    startRun();
    seconds(1.0);
    press("PauseButton");
    EXPECT_TRUE(engine().audio().musicPaused());
    press("ResumeButton");
    EXPECT_FALSE(engine().audio().musicPaused());
    EXPECT_EQ(engine().audio().musicChanges().size(), 3u) << "play, pause, resume; no restart";
}

TEST_F(GameFixture, LeavingAPausedRunAndAGameOverKeepTheMusicGoing) {
    boot();
    startRun();
    seconds(1.0);
    press("PauseButton");
    press("PauseHomeButton");
    EXPECT_TRUE(visible("HomeLayer"));
    EXPECT_FALSE(engine().audio().musicPaused()) << "the home screen has its music";
    startRun();
    // At most 1200 frames, 20 s at 60 a second; nobody hops, so the run ends well before that.
    for (int i = 0; i < 1200 && !visible("GameOverLayer"); ++i) frames(1);
    ASSERT_TRUE(visible("GameOverLayer"));
    EXPECT_TRUE(engine().audio().musicPlaying());
    EXPECT_FALSE(engine().audio().musicPaused());
    std::vector<std::string> actions;
    for (const auto& c : engine().audio().musicChanges()) actions.push_back(c.action);
    // Going home from the pause logs the one "resume"; the second run and its game over add no
    // entry.
    EXPECT_EQ(actions, (std::vector<std::string>{"play", "pause", "resume"})) << "never restarted";
}

TEST_F(GameFixture, AStoredMusicSwitchOffKeepsTheGameSilent) {
    auto stored = std::make_unique<engine::MemoryPrefStore>();
    // Stored before boot(), so the switch is already off when the scene launches. An empty log
    // then means that the music was not even started and stopped again.
    stored->setInt(game::Constants::SOUND_BACKGROUND_FLAG, 0);
    boot(std::move(stored));
    seconds(1.0);
    EXPECT_TRUE(engine().audio().musicChanges().empty());
}

}  // namespace
}  // namespace scenario
