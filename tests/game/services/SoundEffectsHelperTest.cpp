/*
 * Checks when SoundEffectsHelper lets its four effects play and what it hands to the audio
 * service. The boot step builds an engine with a chosen stored switch, wires the clips into a
 * helper and launches; the tests then call the Make methods and read the engine's list of plays.
 * The helper's instance pointer and sound flag are static and so shared by all tests, which is why
 * they are reset before each new scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "game/services/SoundEffectsHelper.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace game {
namespace {

struct Clips {
    engine::AudioClip fall{"Audio/fall", "", 0.5f}, bonus{"Audio/bonus", "", 0.2f};
    engine::AudioClip level{"Audio/levelup", "", 0.8f}, best{"Audio/highscore", "", 1.0f};
};

class SoundEffectsHelperTest : public ::testing::Test {
protected:
    void boot(std::optional<int> storedEffects) {
        SoundEffectsHelper::resetForNewScene();
        engine::EngineConfig config;
        auto store = std::make_unique<engine::MemoryPrefStore>();
        // This tests whether a value was given, not whether it is non-zero: a 0 is stored, while
        // nullopt leaves the key out so that the default applies.
        if (storedEffects) store->setInt("sound_effect_flag", *storedEffects);
        config.prefs = std::move(store);
        engine_ = std::make_unique<engine::Engine>(std::move(config));
        auto& obj = engine_->scene().create("Controller");
        obj.setPosition({1, 2, 3});
        helper_ = &obj.add<SoundEffectsHelper>();
        helper_->ballNeonBarSound = &clips_.fall;
        helper_->ballBonusIconSound = &clips_.bonus;
        helper_->upLevelSound = &clips_.level;
        helper_->hishScoreSound = &clips_.best;
        // Adding the component is not enough to enable sound; the flag takes the stored preference
        // only once the engine has launched.
        EXPECT_FALSE(SoundEffectsHelper::canMakeSoundFlg) << "silent until the object is created";
        engine_->launch();
    }
    void playAll() {
        helper_->MakeBallNeonBarSound();
        helper_->MakeBallBonusIconSound();
        helper_->MakeLevelUpSound();
        helper_->MakeHighScoreSound();
    }
    // Declared before engine_ and therefore destroyed after it, so the clip pointers held by the
    // helper outlive the helper.
    Clips clips_;
    std::unique_ptr<engine::Engine> engine_;
    SoundEffectsHelper* helper_ = nullptr;
};

TEST_F(SoundEffectsHelperTest, OnlyAStoredOneOrNothingLetsEffectsSound) {
    struct Case {
        std::optional<int> stored;
        bool sounds;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false},
                          Case{-1, false}}) {
        boot(c.stored);
        EXPECT_EQ(SoundEffectsHelper::Instance, helper_);
        EXPECT_EQ(SoundEffectsHelper::canMakeSoundFlg, c.sounds);
        playAll();
        EXPECT_EQ(engine_->audio().plays().size(), c.sounds ? 4u : 0u)
            << (c.stored ? *c.stored : 99);
        // Without this reset, the next boot would construct its new engine while the old one and
        // its helper still existed, since assignment destroys the old engine last.
        engine_.reset();
        EXPECT_EQ(SoundEffectsHelper::Instance, nullptr);
    }
}

TEST_F(SoundEffectsHelperTest, PlaysOverlapAtTheControllersPositionAtFullVolume) {
    boot(std::nullopt);
    helper_->MakeBallBonusIconSound();
    helper_->MakeLevelUpSound();  // the same frame: both sound
    const auto& plays = engine_->audio().plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "Audio/bonus");
    EXPECT_EQ(plays[1].clip, "Audio/levelup");
    for (const auto& p : plays) {
        EXPECT_EQ(p.position, engine::Vec3(1, 2, 3));
        EXPECT_EQ(p.volume, SoundEffectsHelper::EFFECT_VOLUME);
    }
}

TEST_F(SoundEffectsHelperTest, AChangedSwitchTakesEffectAtTheNextSetSoundFlg) {
    boot(std::nullopt);
    engine_->prefs().setInt("sound_effect_flag", 0);
    helper_->MakeHighScoreSound();
    // The preference is already 0, yet the effect plays, because the Make methods go by the cached
    // flag. Only setSoundFlg reads the preference again, so the second call adds no play.
    EXPECT_EQ(engine_->audio().plays().size(), 1u);
    helper_->setSoundFlg();
    helper_->MakeHighScoreSound();
    EXPECT_EQ(engine_->audio().plays().size(), 1u);
}

}  // namespace
}  // namespace game
