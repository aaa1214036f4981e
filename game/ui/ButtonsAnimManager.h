#pragma once
/// Grow-on-press feedback for the buttons of the home, game-over and pause screens: at start
/// it gives every listed button a ButtonListener and drives the one ScaleAnimation on its own
/// object from their events (down grows, click, up and exit shrink back).

#include <vector>

#include "platform/core/Component.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace game {

class ButtonsAnimManager : public engine::Behaviour {
public:
    std::vector<engine::Button*> btnsHomeScreen;
    std::vector<engine::Button*> btnsGameOverScreen;
    std::vector<engine::Button*> btnsGamePauseScreen;

    void start() override;

    void OnPointerDownDelegate(engine::SceneObject& selectedBtn);
    void OnPointerClickDelegate(engine::SceneObject& selectedBtn);
    void OnPointerUpDelegate(engine::SceneObject& selectedBtn);
    void OnPointerExitDelegate(engine::SceneObject& selectedBtn);

private:
    void addListenerScript2Buttons();
    void addListenerScript2ArrayBtns(const std::vector<engine::Button*>& btns);
    void AssignEvents2Buttons();
    void AssignEvents2ArrayBtns(const std::vector<engine::Button*>& btns);
};

}  // namespace game
