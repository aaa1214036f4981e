/*
 * Gives the game's settings, scores and purchases typed accessors over one store of integers.
 * Loads supply a default for a missing key, and that default defines what a new player starts
 * with. Writing has two steps: set hands the value to the store, and flush is a separate call
 * after it.
 */
#include "game/persistence/SharedPreferences.h"

#include "game/persistence/Constants.h"
#include "game/services/AchievementsAndLeaderBoadController.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace game {

namespace {
// Looked up on each call rather than kept, so it follows whichever engine is current.
engine::PrefStore& store() {
    return engine::Engine::current().prefs();
}
void set(const std::string& key, int value) {
    store().setInt(key, value);
}
int get(const std::string& key, int defaultValue) {
    return store().getInt(key, defaultValue);
}
void flush() {
    store().flush();
}
}  // namespace

void SharedPreferences::SaveInt(const std::string& key, int score) {
    set(key, score);
    flush();
}

int SharedPreferences::loadInt(const std::string& key, int defaultData) {
    return get(key, defaultData);
}

int SharedPreferences::LoadBestScore() {
    return get(Constants::BEST_SCORE, 0);
}

// Only a strictly higher score is written and sent to the leaderboard. A tie returns false, and so
// does a first run that scores 0, since the missing key reads as 0.
bool SharedPreferences::SaveBestScore(int score) {
    const int best = LoadBestScore();
    if (best >= score) return false;
    set(Constants::BEST_SCORE, score);
    flush();
    AchievementsAndLeaderBoadController::AddScoreToLeaderboard(score);
    return true;
}

// The result is true whatever the store does, so it tells the caller nothing about the write.
bool SharedPreferences::SaveBonusScore(int bonusScore) {
    set(Constants::BONUS_SCORE, bonusScore);
    flush();
    return true;
}

int SharedPreferences::LoadBonusScore() {
    return get(Constants::BONUS_SCORE, 0);
}

bool SharedPreferences::isEffectSoundOn() {
    // Sound is on until switched off. Any stored value other than 1 reads as off, and the next
    // toggle then writes 1.
    return get(Constants::SOUND_EFFECT_FLAG, 1) == 1;
}

void SharedPreferences::SaveEffectSound(int val) {
    set(Constants::SOUND_EFFECT_FLAG, val);
    flush();
}

bool SharedPreferences::isSoundBackgoundOn() {
    return get(Constants::SOUND_BACKGROUND_FLAG, 1) == 1;
}

void SharedPreferences::SaveSoundBackgound(int val) {
    set(Constants::SOUND_BACKGROUND_FLAG, val);
    flush();
}

void SharedPreferences::ToogleEffectSound() {
    SaveEffectSound(isEffectSoundOn() ? 0 : 1);
}

void SharedPreferences::ToogleBackgroundSound() {
    SaveSoundBackgound(isSoundBackgoundOn() ? 0 : 1);
}

// The flag is stored the other way round: 1 means the first play is over, and a missing key means
// it is still to come.
bool SharedPreferences::isFirstPlayGame() {
    return get(Constants::FIRST_PLAY_FLAG, 0) != 1;
}

void SharedPreferences::saveFirstPlayGame() {
    set(Constants::FIRST_PLAY_FLAG, 1);
    flush();
}

int SharedPreferences::LoadHow2PlayCount() {
    return get(Constants::HOW_2_PLAY_COUNT, 0);
}

void SharedPreferences::CountUpHow2Play() {
    set(Constants::HOW_2_PLAY_COUNT, LoadHow2PlayCount() + 1);
    flush();
}

// True for counts 0 to 5, so it turns false after the sixth CountUpHow2Play.
bool SharedPreferences::CheckShowHow2Play() {
    return LoadHow2PlayCount() < 6;
}

bool SharedPreferences::isUnlockedCartBallKit(int ballKitId) {
    // Kit 0 needs no stored key. It is also the default of getCurrentBallKitId, so a new player's
    // current kit is an unlocked one.
    if (ballKitId == 0) return true;
    return get(Constants::CART_BALL_KIT + std::to_string(ballKitId), 0) != 0;
}

// Unlocking also selects the kit. The id is appended straight to the prefix, so kit 3 is kept
// under "cart_ball_kit53".
void SharedPreferences::setUnlockCartBallKit(int ballKitId) {
    set(Constants::CART_BALL_KIT + std::to_string(ballKitId), 1);
    set(Constants::CURRENT_BALL_KIT, ballKitId);
}

void SharedPreferences::setCurrentBallKit(int ballKitId) {
    set(Constants::CURRENT_BALL_KIT, ballKitId);
    flush();
}

int SharedPreferences::getCurrentBallKitId() {
    return get(Constants::CURRENT_BALL_KIT, 0);
}

bool SharedPreferences::isUnlockedCartNeonKit(int neonKitId) {
    if (neonKitId == 0) return true;
    return get(Constants::CART_NEON_KIT + std::to_string(neonKitId), 0) != 0;
}

void SharedPreferences::setUnlockCartNeonKit(int neonKitId) {
    set(Constants::CART_NEON_KIT + std::to_string(neonKitId), 1);
    // Flushed before the selection is set, so a stop between the two leaves the kit unlocked but
    // not yet current, never current but locked.
    flush();
    set(Constants::CURRENT_NEON_KIT, neonKitId);
    flush();
}

void SharedPreferences::setCurrentNeonKit(int neonKitId) {
    set(Constants::CURRENT_NEON_KIT, neonKitId);
    flush();
}

int SharedPreferences::getCurrentNeonKitId() {
    return get(Constants::CURRENT_NEON_KIT, 0);
}

// Left and right balls have their own unlock and selection keys, so the same id can be unlocked on
// one side only.
void SharedPreferences::setUnlockBallLeft(int id) {
    set(Constants::CART_BALL_LEFT + std::to_string(id), 1);
    set(Constants::CURRENT_BALL_LEFT, id);
}

void SharedPreferences::setUnlockBallRight(int id) {
    set(Constants::CART_BALL_RIGHT + std::to_string(id), 1);
    set(Constants::CURRENT_BALL_RIGHT, id);
}

}  // namespace game
