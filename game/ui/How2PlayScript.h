#pragma once
/// The how-to-play screen. Both of its buttons count the visit first, then change screens.

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class How2PlayScript : public engine::Behaviour {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    /// The line that names the keys, shown where there is a keyboard.
    engine::SceneObject* keysLine = nullptr;

    void How2Play();
    void Home();
    void HomeBtnClick();
    void PlayBtnClick();

private:
    void HideLayer();
};

}  // namespace game
