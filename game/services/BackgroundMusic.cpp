/*
 * Start and update run the same step, which reads the clip, the switch and the clock afresh, so no
 * other code has to announce a change.
 */
#include "game/services/BackgroundMusic.h"

#include "game/services/SoundEffectsHelper.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/time/FrameClock.h"

namespace game {

void BackgroundMusic::start() {
    follow();
}

void BackgroundMusic::update() {
    follow();
}

BackgroundMusic::~BackgroundMusic() {
    // Uses find with a null check, so teardown without an audio service is harmless; 0.0 means no
    // fade.
    if (auto* audio = object().scene().services().find<engine::Audio>()) audio->stopMusic(0.0);
}

void BackgroundMusic::follow() {
    engine::Audio& audio = object().scene().service<engine::Audio>();
    if (!music || !SoundEffectsHelper::canMakeBackgroundSoundFlg) {
        audio.stopMusic(FADE_OUT_SECONDS);
        return;
    }
    audio.playMusic(*music, VOLUME, FADE_IN_SECONDS);
    // Paused with the game: a stopped clock is a paused run.
    audio.setMusicPaused(object().scene().clock().timeScale() == 0.0f);
}

}  // namespace game
