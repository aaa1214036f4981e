/*
 * Drives the engine's music by polling: follow runs at start and on every update and restates the
 * wanted sound, so a changed switch or pause needs no signal.
 */
#include "game/services/BackgroundMusic.h"

#include "game/services/SoundEffectsHelper.h"
#include "platform/engine/Engine.h"

namespace game {

void BackgroundMusic::start() {
    follow();
}

void BackgroundMusic::update() {
    follow();
}

BackgroundMusic::~BackgroundMusic() {
    // The engine may already be gone at teardown, so it is checked first.
    if (engine::Engine::hasCurrent()) engine::Engine::current().audio().stopMusic(0.0);
}

void BackgroundMusic::follow() {
    engine::Audio& audio = engine::Engine::current().audio();
    // A missing clip is treated like the switch being off.
    if (!music || !SoundEffectsHelper::canMakeBackgroundSoundFlg) {
        audio.stopMusic(FADE_OUT_SECONDS);
        return;
    }
    audio.playMusic(*music, VOLUME, FADE_IN_SECONDS);
    // Paused with the game: a stopped clock is a paused run.
    audio.setMusicPaused(engine::Engine::current().clock().timeScale() == 0.0f);
}

}  // namespace game
