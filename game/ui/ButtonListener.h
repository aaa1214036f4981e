#pragma once
/// Relays the UI pointer events of its own button (down, click, up, exit) to four events that
/// other code subscribes to; each passes the button's object. The relay is registered when
/// the listener starts, so a button on a screen hidden at launch relays once it is shown.

#include <functional>
#include <vector>

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class ButtonListener : public engine::Behaviour {
public:
    using OnPointerDownDelegate = std::function<void(engine::SceneObject&)>;
    using OnPointerClickDelegate = std::function<void(engine::SceneObject&)>;
    using OnPointerUpDelegate = std::function<void(engine::SceneObject&)>;
    using OnPointerExitDelegate = std::function<void(engine::SceneObject&)>;

    void start() override { AddListener(); }
    /// Adds a pointer-event dispatcher to this object and appends the four relays to the
    /// first dispatcher found on it or its ancestors.
    void AddListener();

    // Subscribers run in the order they subscribed. There is no unsubscribe: nothing in the
    // game lets go of a button.
    void subscribeDown(OnPointerDownDelegate fn) { onPointerDown.push_back(std::move(fn)); }
    void subscribeClick(OnPointerClickDelegate fn) { onPointerClick.push_back(std::move(fn)); }
    void subscribeUp(OnPointerUpDelegate fn) { onPointerUp.push_back(std::move(fn)); }
    void subscribeExit(OnPointerExitDelegate fn) { onPointerExit.push_back(std::move(fn)); }

private:
    template <class List>
    void raise(const List& subscribers);

    std::vector<OnPointerDownDelegate> onPointerDown;
    std::vector<OnPointerClickDelegate> onPointerClick;
    std::vector<OnPointerUpDelegate> onPointerUp;
    std::vector<OnPointerExitDelegate> onPointerExit;
};

}  // namespace game
