#include "game/services/CommonHelper.h"

#include "game/persistence/Constants.h"
#include "platform/core/Saturating.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/services/Services.h"
#include "platform/time/WallClock.h"

namespace game {

void CommonHelper::update() {
    engine::Scene& scene = object().scene();
    if (!scene.service<engine::Input>().getKeyDown(engine::Key::Back)) return;
    ++backPresses_;
    const int64_t now = scene.service<engine::WallClock>().now();
    // Negative when the clock was set back since the recorded press: that counts as soon.
    const int64_t elapsed = engine::saturatingSub(now, prev);
    if (elapsed < BACK_AGAIN_TICKS) {
        ++sentToBack_;
        scene.service<engine::Device>().moveTaskToBack();
        return;
    }
    prev = now;
}

void CommonHelper::Rate() {
    // market: only where a store app answers it; a desktop opens the store's web page.
    engine::Device& device = object().scene().service<engine::Device>();
    device.openUrl(device.opensStoreLinks() ? Constants::ANDROID_MARKET_URL
                                            : Constants::ANDROID_APP_URL);
}

}  // namespace game
