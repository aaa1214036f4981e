/*
 * Registers itself as the device's toast presenter on waking and runs each message from one
 * countdown, `left_`, which decides both visibility and alpha.
 */
#include "game/ui/Toast.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/time/FrameClock.h"
#include "platform/ui/UI.h"

namespace game {

Toast::~Toast() {
    // The presenter captures `this`, so it must be cleared before the object goes; `find` allows
    // for a scene without a device.
    if (auto* device = object().scene().services().find<engine::Device>())
        device->setToastPresenter({});
}

void Toast::awake() {
    object().scene().service<engine::Device>().setToastPresenter(
        [this](const std::string& message) { Show(message); });
}

void Toast::start() {
    if (panel) panelAlpha_ = panel->color.a;
    if (text) textAlpha_ = text->color.a;
    if (!showing() && panel) panel->object().setActive(false);
}

void Toast::Show(const std::string& message, double seconds) {
    if (!panel || !text) return;
    text->setText(message);
    // At least the fade time, so even a very short message begins at full alpha.
    left_ = std::max(seconds, FADE_SECONDS);
    setAlpha(1.0f);
    panel->object().setActive(true);
}

const std::string& Toast::message() const {
    static const std::string none;
    return text ? text->text() : none;
}

void Toast::update() {
    if (!showing()) return;
    left_ -= object().scene().clock().unscaledDeltaTime();
    if (left_ <= 0.0) {
        left_ = 0.0;
        panel->object().setActive(false);
        return;
    }
    // Full alpha until 0.3 seconds remain, then a linear fade: at 0.15 seconds left the factor is
    // 0.5.
    setAlpha(static_cast<float>(std::min(1.0, left_ / FADE_SECONDS)));
}

void Toast::setAlpha(float alpha) {
    panel->color.a = panelAlpha_ * alpha;
    text->color.a = textAlpha_ * alpha;
}

}  // namespace game
