/*
 * Asks the device for a buzz only while the effects switch held by SoundEffectsHelper is on;
 * otherwise both calls do nothing.
 */
#include "game/services/Haptics.h"

#include "game/services/SoundEffectsHelper.h"
#include "platform/engine/Engine.h"

namespace game {

void Haptics::MakeHopBuzz() {
    if (SoundEffectsHelper::canMakeSoundFlg)
        engine::Engine::current().device().vibrate(HOP_STRENGTH, HOP_SECONDS);
}

void Haptics::MakeFallBuzz() {
    if (SoundEffectsHelper::canMakeSoundFlg)
        engine::Engine::current().device().vibrate(FALL_STRENGTH, FALL_SECONDS);
}

}  // namespace game
