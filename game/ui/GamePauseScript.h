#pragma once
/// The pause screen: shown by the controller's PauseGame; its buttons resume or leave the run.

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class GamePauseScript : public engine::Behaviour {
public:
    engine::SceneObject* gameControllerObj = nullptr;

    void PauseGame();
    void Home();
    void PlayBtnOnclick();
    void HomeBtnOnclick();

private:
    void ShowLayer();
    void HideLayer();
    void Pause2Play();
    void Pause2Home();
};

}  // namespace game
