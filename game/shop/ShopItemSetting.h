#pragma once
/// The flat two-tab kit shop: a ball tab and a neon tab of six panels each. A locked panel
/// sells its kit for canUnlockPoint bonus points (read from the store); an unlocked one makes
/// its kit current. The chooser's neon-kits control opens it; its home button returns home.

#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
class Image;
}  // namespace engine

namespace game {

class CartPanel;

class ShopItemSetting : public BaseLayer {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    engine::Image* ballNeonicon = nullptr;
    engine::SceneObject* panelBalls = nullptr;
    engine::SceneObject* panelNeons = nullptr;

    /// Binds the panels' clicks, then hides the layer: it is built shown so that both tabs
    /// make their panels at launch.
    void start() override;

    void ShowCartSeting();
    void switchToPanelBalls();
    void switchToPanelNeons();
    void OnClickPanelBall(CartPanel& cartPanel);
    void OnClickPanelNeon(CartPanel& cartPanel);
    void HomeBtnClick();
    void Home();
    bool checkedBonusPoint2Unlock() const;
    int price() const { return canUnlockPoint; }

private:
    void HideLayer();
    void UpdateBonusScore();
    void AssignEvents2BallKits();
    void AssignEvents2NeonKits();
    int canUnlockPoint = 0;
};

}  // namespace game
