#include "game/autoplay/Fingers.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"

namespace game::autoplay {

void Fingers::liftPending(engine::Engine& e) {
    for (int& slot : pendingUp_)
        if (slot >= 0) {
            e.input().touchUp(slot);
            slot = -1;
        }
}

void Fingers::tap(engine::Engine& e, int side) {
    const engine::Vec2 screen = e.screenSize();
    const int id = nextTouchId_++;
    e.input().touchDown(id, {screen.x * (side == 0 ? 0.25f : 0.75f), screen.y * 0.35f});
    for (int& slot : pendingUp_)
        if (slot < 0) {
            slot = id;
            return;
        }
    e.input().touchUp(id);  // no free slot: lift at once (held back a frame by the input layer)
}

void Fingers::pressVisible(engine::Engine& e, const char* name) {
    engine::SceneObject* obj = e.scene().find(name);
    if (!obj || !obj->activeInHierarchy()) return;
    auto* element = obj->get<engine::UIElement>();
    if (!element || element->screenRect().width <= 0) return;  // not laid out yet
    const int id = nextTouchId_++;
    e.input().touchDown(id, element->screenRect().center());
    e.input().touchUp(id);
}

void Fingers::startNextRun(engine::Engine& e) {
    pressVisible(e, "How2PlayPlayButton");
    pressVisible(e, "PlayButton");
    pressVisible(e, "RetryButton");
}

}  // namespace game::autoplay
