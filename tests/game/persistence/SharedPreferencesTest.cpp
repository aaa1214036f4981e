/*
 * Runs the static SharedPreferences calls on top of an in-memory preference store and checks both
 * the values read back and the raw keys written. The fixture builds a new engine and store for
 * each test, so every test starts with no keys. Tests either write through SharedPreferences and
 * look at the store, or put raw values in the store and read them through SharedPreferences. The
 * store also counts flushes, which separates setters that flush from those that leave it to a
 * later step.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/persistence/SharedPreferences.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/services/Services.h"
#include "platform/services/local/LocalGamesServices.h"

namespace game {
namespace {

using SP = SharedPreferences;

class SharedPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineConfig config;
        auto store = std::make_unique<engine::MemoryPrefStore>();
        // The raw pointer has to be taken before the move, because the engine owns the store
        // afterwards. It is valid only while engine_ lives.
        store_ = store.get();
        config.prefs = std::move(store);
        engine_ = std::make_unique<engine::Engine>(std::move(config));
    }
    // The fallback -999 shows up when a key was never written, so a missing key cannot pass for a
    // stored 0 or 1.
    int stored(const std::string& key) { return store_->getInt(key, -999); }
    // The cast to a reference throws std::bad_cast if the engine runs another kind of games
    // service, so the test fails instead of reading the wrong object.
    engine::LocalGamesServices& games() {
        return dynamic_cast<engine::LocalGamesServices&>(engine_->games());
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::MemoryPrefStore* store_ = nullptr;
};

TEST_F(SharedPreferencesTest, AFreshStoreReadsTheDefaults) {
    EXPECT_EQ(SP::LoadBestScore(), 0);
    EXPECT_EQ(SP::LoadBonusScore(), 0);
    EXPECT_TRUE(SP::isEffectSoundOn());
    EXPECT_TRUE(SP::isSoundBackgoundOn());
    EXPECT_TRUE(SP::isFirstPlayGame());
    EXPECT_EQ(SP::LoadHow2PlayCount(), 0);
    EXPECT_TRUE(SP::CheckShowHow2Play());
    EXPECT_EQ(SP::getCurrentBallKitId(), 0);
    EXPECT_EQ(SP::getCurrentNeonKitId(), 0);
    EXPECT_TRUE(SP::isUnlockedCartBallKit(0));
    EXPECT_TRUE(SP::isUnlockedCartNeonKit(0));
    // Only kit 0 is unlocked without a stored key; other ids, negative ones included, read as
    // locked.
    for (int id : {1, 5, 12, -1}) {
        EXPECT_FALSE(SP::isUnlockedCartBallKit(id)) << id;
        EXPECT_FALSE(SP::isUnlockedCartNeonKit(id)) << id;
    }
    EXPECT_TRUE(store_->all().empty()) << "reads must not write";
}

TEST_F(SharedPreferencesTest, OnlyAStrictlyHigherScoreBecomesTheBestAndIsPosted) {
    // The best score of a fresh store is 0, so saving 0 is a tie: it returns false and posts
    // nothing.
    EXPECT_FALSE(SP::SaveBestScore(0));
    EXPECT_TRUE(games().scores().rows().empty());
    EXPECT_TRUE(SP::SaveBestScore(7));
    EXPECT_FALSE(SP::SaveBestScore(7));
    EXPECT_FALSE(SP::SaveBestScore(3));
    EXPECT_TRUE(SP::SaveBestScore(8));
    EXPECT_EQ(stored("best_score1"), 8);
    // Of the saves 0, 7, 7, 3, 8 only the first 7 and the 8 beat the best at that moment, hence
    // two rows in that order.
    ASSERT_EQ(games().scores().rows().size(), 2u);
    EXPECT_EQ(games().scores().rows()[0].score, 7);
    EXPECT_EQ(games().scores().rows()[1].score, 8);
}

TEST_F(SharedPreferencesTest, SoundTogglesFollowTheOneMeansOnRule) {
    SP::ToogleEffectSound();
    EXPECT_EQ(stored("sound_effect_flag"), 0);
    EXPECT_FALSE(SP::isEffectSoundOn());
    SP::ToogleEffectSound();
    EXPECT_EQ(stored("sound_effect_flag"), 1);
    // A stored 5 counts as off because only 1 means on, so the next toggle writes 1, not 0.
    store_->setInt("sound_effect_flag", 5);
    EXPECT_FALSE(SP::isEffectSoundOn());
    SP::ToogleEffectSound();
    EXPECT_EQ(stored("sound_effect_flag"), 1);
    SP::ToogleBackgroundSound();
    EXPECT_EQ(stored("sound_bg_flag"), 0);
}

TEST_F(SharedPreferencesTest, KitKeysAreThePrefixAndTheDecimalId) {
    // The ball-kit prefix itself ends in 5, so id 0 gives cart_ball_kit50 and id 12 gives
    // cart_ball_kit512. Kit 0 stays unlocked even with a stored 0.
    store_->setInt("cart_ball_kit50", 0);
    EXPECT_TRUE(SP::isUnlockedCartBallKit(0));
    const int flushesBefore = store_->flushCount();
    SP::setUnlockCartBallKit(3);
    EXPECT_EQ(store_->flushCount(), flushesBefore)
        << "a ball-kit unlock waits for the purchase's flush";
    EXPECT_EQ(stored("cart_ball_kit53"), 1);
    EXPECT_EQ(stored("current_ball_kit5"), 3);
    EXPECT_TRUE(SP::isUnlockedCartBallKit(3));
    SP::setUnlockCartBallKit(12);
    EXPECT_EQ(stored("cart_ball_kit512"), 1);

    SP::setUnlockCartNeonKit(2);
    // The count still runs from flushesBefore: the two ball unlocks added nothing, and one neon
    // unlock adds two.
    EXPECT_EQ(store_->flushCount(), flushesBefore + 2);
    EXPECT_EQ(stored("cart_neon_kit2"), 1);
    EXPECT_EQ(stored("current_neon_kit"), 2);
    store_->setInt("cart_neon_kit4", 7);
    EXPECT_TRUE(SP::isUnlockedCartNeonKit(4)) << "any non-zero value is unlocked";

    SP::setUnlockBallLeft(-2);
    EXPECT_EQ(stored("cart_ball_left-2"), 1);
    EXPECT_EQ(stored("current_ball_left"), -2);
}

TEST_F(SharedPreferencesTest, HowToPlayCounterStopsTheScreenAfterSixExits) {
    for (int i = 1; i <= 7; ++i) {
        SP::CountUpHow2Play();
        EXPECT_EQ(SP::LoadHow2PlayCount(), i);
        // After the fifth exit the screen still shows, after the sixth it does not, and the
        // seventh proves that it stays away.
        EXPECT_EQ(SP::CheckShowHow2Play(), i < 6) << i;
    }
}

TEST_F(SharedPreferencesTest, EverySetterButTheBallUnlocksFlushes) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, so the table needs no
        // wrapper type.
        void (*write)();
    };
    const Case cases[] = {
        {"SaveBonusScore", [] { SP::SaveBonusScore(4); }},
        {"SaveEffectSound", [] { SP::SaveEffectSound(0); }},
        {"SaveSoundBackgound", [] { SP::SaveSoundBackgound(0); }},
        {"saveFirstPlayGame", [] { SP::saveFirstPlayGame(); }},
        {"CountUpHow2Play", [] { SP::CountUpHow2Play(); }},
        {"setCurrentBallKit", [] { SP::setCurrentBallKit(2); }},
        {"setCurrentNeonKit", [] { SP::setCurrentNeonKit(2); }},
        {"SaveInt", [] { SP::SaveInt("custom", 9); }},
    };
    for (const Case& c : cases) {
        const int before = store_->flushCount();
        c.write();
        EXPECT_EQ(store_->flushCount(), before + 1) << c.name;
    }
    // The writes of the table are still in the store, so two of them are read back here.
    EXPECT_FALSE(SP::isFirstPlayGame());
    EXPECT_EQ(SP::loadInt("custom", 0), 9);
}

}  // namespace
}  // namespace game
