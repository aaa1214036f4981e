#pragma once
/// The game's fixed strings: preference keys, scene tags, asset path prefixes, the scene name,
/// and the build settings for the title and the store links.

#include <string>

namespace game {

class Constants {
public:
    Constants() = delete;

    // Preference keys. Per-kit keys are the prefix followed by the decimal id.
    static inline const std::string BEST_SCORE = "best_score1";
    static inline const std::string BONUS_SCORE = "bonus_score1";
    static inline const std::string SOUND_EFFECT_FLAG = "sound_effect_flag";
    static inline const std::string SOUND_BACKGROUND_FLAG = "sound_bg_flag";
    static inline const std::string FIRST_PLAY_FLAG = "first_play";
    static inline const std::string HOW_2_PLAY_COUNT = "how_2_play_count";
    static inline const std::string CART_BALL_KIT = "cart_ball_kit5";
    static inline const std::string CART_NEON_KIT = "cart_neon_kit";
    static inline const std::string CURRENT_BALL_KIT = "current_ball_kit5";
    static inline const std::string CURRENT_NEON_KIT = "current_neon_kit";
    static inline const std::string CART_BALL_LEFT = "cart_ball_left";
    static inline const std::string CART_BALL_RIGHT = "cart_ball_right";
    static inline const std::string CURRENT_BALL_LEFT = "current_ball_left";
    static inline const std::string CURRENT_BALL_RIGHT = "current_ball_right";

    static inline const std::string SCENE_GAME = "GameScene";
    static inline const std::string TAG_CUBE_ITEM = "CubeItem";
    static inline const std::string TAG_BALL = "Ball";
    static inline const std::string TAG_BONUS = "BonusItem";

    static inline const std::string NEON_LEFT_PREFIX_NAME = "neons/neonleft_";
    static inline const std::string NEON_RIGHT_PREFIX_NAME = "neons/neonright_";
    static inline const std::string BALL_LEFT_PREFIX_NAME = "balls/ballleft_";
    static inline const std::string BALL_RIGHT_PREFIX_NAME = "balls/ballright_";

    // Settings of the build (see the DUOHOP_* cache variables in CMakeLists.txt).
    static inline const std::string GAME_TITLE = DUOHOP_GAME_TITLE;
    static inline const std::string ANDROID_APP_URL =
        std::string("https://play.google.com/store/apps/details?id=") + DUOHOP_ANDROID_PACKAGE;
    static inline const std::string ANDROID_MARKET_URL =
        std::string("market://details?id=") + DUOHOP_ANDROID_PACKAGE;
    static inline const std::string IPHONE_MARKET_URL =
        std::string("itms-apps://itunes.apple.com/app/id") + DUOHOP_IOS_APP_ID;
    static inline const std::string IPHONE_APP_URL =
        std::string("https://apps.apple.com/app/id") + DUOHOP_IOS_APP_ID;
};

}  // namespace game
