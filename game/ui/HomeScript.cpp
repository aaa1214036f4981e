/*
 * Starts runs from the home screen and mirrors stored state on it. Play and Daily share one path
 * that differs only in the controller's dailyRun flag, and may detour through the how-to-play
 * layer. Home() rereads the sound switches and the daily best each time the screen is shown, so
 * changes made elsewhere appear then.
 */
#include "game/ui/HomeScript.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/persistence/SharedPreferences.h"
#include "game/services/AchievementsAndLeaderBoadController.h"
#include "game/services/CommonHelper.h"
#include "game/services/SoundEffectsHelper.h"
#include "game/ui/How2PlayScript.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/local/RunArchive.h"
#include "platform/time/Random.h"
#include "platform/ui/UI.h"

namespace game {

namespace {
// A sound button carries two children named "On" and "Off"; the one matching the switch shows.
void showState(engine::Button* button, bool on) {
    // An unset button is skipped, so a screen may leave out either sound button.
    if (!button) return;
    for (engine::SceneObject* child : button->object().children()) {
        if (child->name() == "On") child->setActive(on);
        if (child->name() == "Off") child->setActive(!on);
    }
}
}  // namespace

void HomeScript::Home() {
    object().setActive(true);
    RefreshSoundButtons();
    RefreshDailyBest();
}

void HomeScript::RetryGame() {
    HideLayer();
}

void HomeScript::HideLayer() {
    object().setActive(false);
}

void HomeScript::PlayBtnOnclick() {
    StartRun(false);
}

void HomeScript::DailyBtnOnclick() {
    StartRun(true);
}

void HomeScript::RefreshDailyBest() {
    if (!dailyBestTxt) return;
    const engine::SceneServices& services = object().scene().services();
    // The archive is optional: without one, or with no daily run kept for the current seed, the
    // entry invites the player to the new track instead.
    const engine::RunArchive* runs = services.find<engine::RunArchive>();
    const engine::ArchivedRun* best =
        runs ? runs->bestDaily(services.get<engine::Random>().seed()) : nullptr;
    dailyBestTxt->setText(best ? "BEST " + std::to_string(best->score) : "NEW TRACK TODAY");
}

void HomeScript::StartRun(bool daily) {
    // Written on both paths, so that Play clears the choice left by an earlier Daily. It is set
    // before the how-to-play detour because that layer's play button starts the run without saying
    // which kind it is.
    gameControllerObj->get<GameController>()->dailyRun = daily;
    if (how2PlayObj && SharedPreferences::CheckShowHow2Play()) {
        HideLayer();
        how2PlayObj->get<How2PlayScript>()->How2Play();
        return;
    }
    gameControllerObj->get<GameController>()->How2Play();
}

void HomeScript::RankBtnOnclick() {
    AchievementsAndLeaderBoadController::ShowLeaderboardsUI();
}

void HomeScript::RateBtnOnclick() {
    gameControllerObj->get<CommonHelper>()->Rate();
}

void HomeScript::SoundEffectBtnOnclick() {
    // The stored switch flips first; the sound helper is then told to update, and the buttons are
    // redrawn from the stored value.
    SharedPreferences::ToogleEffectSound();
    gameControllerObj->get<SoundEffectsHelper>()->setSoundFlg();
    RefreshSoundButtons();
}

void HomeScript::SoundBackgroundBtnOnclick() {
    SharedPreferences::ToogleBackgroundSound();
    gameControllerObj->get<SoundEffectsHelper>()->setSoundFlg();
    RefreshSoundButtons();
}

void HomeScript::RefreshSoundButtons() {
    showState(soundEffectBtn, SharedPreferences::isEffectSoundOn());
    showState(soundBackgroundBtn, SharedPreferences::isSoundBackgoundOn());
}

void HomeScript::CartBtnOnclick() {
    gameControllerObj->get<GameController>()->CartSetting();
}

}  // namespace game
