/*
 * A kit's material is found by joining a side's prefix and the decimal id: left kit 3 is
 * "Materials/Balls/Left/left_3". The current-kit calls read the stored id each time, so a newly
 * stored kit is picked up by the next call.
 */
#include "game/shop/BallKit.h"

#include <string>

#include "game/persistence/SharedPreferences.h"
#include "platform/assets/AssetStore.h"
#include "platform/engine/Engine.h"

namespace game {

namespace {
// Built during static initialisation, so these lookups must not be called from another file's
// static initialisers.
const std::string BALL_LEFT_MATERIAL_PREFIX = "Materials/Balls/Left/left_";
const std::string BALL_RIGHT_MATERIAL_PREFIX = "Materials/Balls/Right/right_";
}  // namespace

const engine::Material* BallKit::GetBallLeft(int ballId) {
    return engine::Engine::current().assets().material(BALL_LEFT_MATERIAL_PREFIX +
                                                       std::to_string(ballId));
}

const engine::Material* BallKit::GetBallRight(int ballId) {
    return engine::Engine::current().assets().material(BALL_RIGHT_MATERIAL_PREFIX +
                                                       std::to_string(ballId));
}

const engine::Material* BallKit::GetCurrentBallLeft() {
    return GetBallLeft(SharedPreferences::getCurrentBallKitId());
}

const engine::Material* BallKit::GetCurrentBallRight() {
    return GetBallRight(SharedPreferences::getCurrentBallKitId());
}

}  // namespace game
