#pragma once
/// Typed access to everything the game remembers between launches. The only code that touches
/// the preference store; no other class spells a key or a default.

#include <string>

namespace game {

class SharedPreferences {
public:
    SharedPreferences() = delete;

    static void SaveInt(const std::string& key, int score);
    static int loadInt(const std::string& key, int defaultData);

    static int LoadBestScore();
    /// Stores and posts `score` only when it beats the stored best; returns whether it did.
    static bool SaveBestScore(int score);
    static bool SaveBonusScore(int bonusScore);
    static int LoadBonusScore();

    static bool isEffectSoundOn();
    static void SaveEffectSound(int val);
    static bool isSoundBackgoundOn();
    static void SaveSoundBackgound(int val);
    static void ToogleEffectSound();
    static void ToogleBackgroundSound();

    static bool isFirstPlayGame();
    static void saveFirstPlayGame();

    static int LoadHow2PlayCount();
    static void CountUpHow2Play();
    static bool CheckShowHow2Play();

    static bool isUnlockedCartBallKit(int ballKitId);
    /// Not flushed: the purchase's SaveBonusScore flush writes it together with the charge.
    static void setUnlockCartBallKit(int ballKitId);
    static void setCurrentBallKit(int ballKitId);
    static int getCurrentBallKitId();

    static bool isUnlockedCartNeonKit(int neonKitId);
    static void setUnlockCartNeonKit(int neonKitId);
    static void setCurrentNeonKit(int neonKitId);
    static int getCurrentNeonKitId();

    static void setUnlockBallLeft(int id);
    static void setUnlockBallRight(int id);
};

}  // namespace game
