#include "game/services/CommonHelper.h"

#include "game/persistence/Constants.h"
#include "platform/core/Saturating.h"
#include "platform/engine/Engine.h"

namespace game {

void CommonHelper::update() {
    engine::Engine& engine = engine::Engine::current();
    if (!engine.input().getKeyDown(engine::Key::Back)) return;
    ++backPresses_;
    const int64_t now = engine.wallClock().now();
    // Negative when the clock was set back since the recorded press: that counts as soon.
    const int64_t elapsed = engine::saturatingSub(now, prev);
    if (elapsed < BACK_AGAIN_TICKS) {
        ++sentToBack_;
        engine.device().moveTaskToBack();
        return;
    }
    prev = now;
}

void CommonHelper::Rate() {
    engine::Engine::current().device().openUrl(Constants::ANDROID_MARKET_URL);
}

}  // namespace game
