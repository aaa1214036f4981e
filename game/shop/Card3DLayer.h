#pragma once
/// The 3D ball-kit chooser: a layer of panels placed in front of the camera, one per ball kit,
/// each selecting its kit when unlocked or buying it for DEFAULT_PRICE bonus points; a 3D text
/// with the bonus balance and a back control. The controller opens it (CartSetting) and
/// hides it on Home.

#include <vector>

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
class TextMesh;
}  // namespace engine

namespace game {

class BallPanel;
class Toast;

class Card3DLayer : public engine::Behaviour {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    std::vector<BallPanel*> ballPanels;  ///< authored; the loops below follow this order
    engine::TextMesh* bonus = nullptr;
    engine::SceneObject* camera = nullptr;
    /// Says "not enough points" when a locked kit is tapped without its price (null: silent).
    Toast* toast = nullptr;

    /// Distance in front of the camera (along z) at which the layer opens.
    static constexpr float CAMERA_DISTANCE = 3.0f;

    void ShowCartSeting();
    void CloseCartLayer();
    void Home();
    void updateBonus();
    void updateCurrentBall();
    void unChooseAll();

private:
    void HideLayer();
    void startAnimation();
};

}  // namespace game
