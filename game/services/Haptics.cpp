/*
 * Both buzzes read the static effects switch at the moment of the call; while it is off, the
 * device is not called.
 */
#include "game/services/Haptics.h"

#include "game/services/SoundEffectsHelper.h"
#include "platform/services/Services.h"

namespace game {

void Haptics::MakeHopBuzz(engine::Device& device) {
    if (SoundEffectsHelper::canMakeSoundFlg) device.vibrate(HOP_STRENGTH, HOP_SECONDS);
}

void Haptics::MakeFallBuzz(engine::Device& device) {
    if (SoundEffectsHelper::canMakeSoundFlg) device.vibrate(FALL_STRENGTH, FALL_SECONDS);
}

}  // namespace game
