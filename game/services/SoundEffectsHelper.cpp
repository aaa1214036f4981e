/*
 * Awake publishes the instance and loads both switches; each effect method then tests the static
 * copy and hands its clip to one shared player. The switches are static so that other code can
 * read them without an instance, and they are false until the first load.
 */
#include "game/services/SoundEffectsHelper.h"

#include "game/persistence/SharedPreferences.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace game {

SoundEffectsHelper* SoundEffectsHelper::Instance = nullptr;
bool SoundEffectsHelper::canMakeSoundFlg = false;
bool SoundEffectsHelper::canMakeBackgroundSoundFlg = false;

SoundEffectsHelper::~SoundEffectsHelper() {
    // Cleared only if it still points here, so destroying an older helper does not drop a newer
    // one that has taken its place.
    if (Instance == this) Instance = nullptr;
}

void SoundEffectsHelper::awake() {
    Instance = this;
    setSoundFlg();
}

// A changed preference has no effect on the copies until this runs again.
void SoundEffectsHelper::setSoundFlg() {
    canMakeSoundFlg = SharedPreferences::isEffectSoundOn();
    canMakeBackgroundSoundFlg = SharedPreferences::isSoundBackgoundOn();
}

void SoundEffectsHelper::MakeBallNeonBarSound() {
    if (canMakeSoundFlg) MakeSound(ballNeonBarSound);
}

void SoundEffectsHelper::MakeBallBonusIconSound() {
    if (canMakeSoundFlg) MakeSound(ballBonusIconSound);
}

void SoundEffectsHelper::MakeLevelUpSound() {
    if (canMakeSoundFlg) MakeSound(upLevelSound);
}

void SoundEffectsHelper::MakeHighScoreSound() {
    if (canMakeSoundFlg) MakeSound(hishScoreSound);
}

void SoundEffectsHelper::MakeSound(const engine::AudioClip* originalClip) {
    if (!originalClip) return;  // the scene checks its clips at start-up
    object().scene().service<engine::Audio>().playClipAtPoint(*originalClip, object().position(),
                                                              EFFECT_VOLUME);
}

void SoundEffectsHelper::resetForNewScene() {
    // Statics outlive a scene, so without this the next one would begin with the last one's
    // values.
    Instance = nullptr;
    canMakeSoundFlg = false;
    canMakeBackgroundSoundFlg = false;
}

}  // namespace game
