/*
 * Passes pointer events from a dispatcher to the subscriber lists. The lists are read when an
 * event fires, so subscribing works before or after start().
 */
#include "game/ui/ButtonListener.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace game {

template <class List>
void ButtonListener::raise(const List& subscribers) {
    // By index: a subscriber may subscribe another, which then waits for the next event.
    const size_t n = subscribers.size();
    for (size_t i = 0; i < n; ++i) subscribers[i](object());
}

void ButtonListener::AddListener() {
    object().add<engine::PointerEventDispatcher>();
    engine::PointerEventDispatcher* dispatcher = nullptr;
    // The search begins at this object, which was just given a dispatcher, and climbs to the
    // parents if none is found there.
    for (engine::SceneObject* o = &object(); o && !dispatcher; o = o->parent())
        dispatcher = o->get<engine::PointerEventDispatcher>();
    using Kind = engine::PointerEventKind;
    // The relays capture this listener, so it must live as long as the dispatcher can call them. A
    // second AddListener() call would append them again.
    dispatcher->add(Kind::Down, [this] { raise(onPointerDown); });
    dispatcher->add(Kind::Click, [this] { raise(onPointerClick); });
    dispatcher->add(Kind::Up, [this] { raise(onPointerUp); });
    dispatcher->add(Kind::Exit, [this] { raise(onPointerExit); });
}

}  // namespace game
