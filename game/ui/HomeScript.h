#pragma once
/// The home screen: shown by the controller's Home, hidden when a run starts. Play opens the
/// how-to-play screen while the player has left it fewer than six times, else starts a run.
/// The two sound buttons toggle the stored switches, which take effect at once. The leaderboard
/// button opens the games service's leaderboard screen; the rate button the store page.
/// Daily plays the day's track (see DailyRun.h) the way Play plays a run; its entry shows the
/// best daily run kept for that track.

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
class Button;
class Text;
}  // namespace engine

namespace game {

class HomeScript : public engine::Behaviour {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    engine::Button* soundEffectBtn = nullptr;
    engine::Button* soundBackgroundBtn = nullptr;
    engine::Button* shareBtn = nullptr;
    engine::SceneObject* how2PlayObj = nullptr;  ///< the how-to-play layer
    engine::Text* dailyBestTxt = nullptr;        ///< the Daily entry's best score

    void Home();
    void RetryGame();
    void PlayBtnOnclick();
    /// The Daily entry: a run on the day's track.
    void DailyBtnOnclick();
    /// Shows the best daily run kept for the session's day.
    void RefreshDailyBest();
    void RankBtnOnclick();
    void RateBtnOnclick();
    /// The shop button: opens the 3D ball-kit chooser.
    void CartBtnOnclick();
    void SoundEffectBtnOnclick();
    void SoundBackgroundBtnOnclick();
    /// Shows each sound button's state (its "On"/"Off" child objects).
    void RefreshSoundButtons();

private:
    void HideLayer();
    void StartRun(bool daily);
};

}  // namespace game
