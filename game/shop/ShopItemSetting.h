#pragma once
/// The flat two-tab kit shop: a ball tab and a neon tab of six panels each. A locked panel
/// sells its kit for canUnlockPoint bonus points (read from the store); an unlocked one makes
/// its kit current. The chooser's neon-kits control opens it on its neon tab alone: ball kits
/// are sold in the chooser, at the chooser's price, so one kit never has two prices. Its home
/// button returns home.

#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
class Image;
class Text;
}  // namespace engine

namespace game {

class CartPanel;

class ShopItemSetting : public BaseLayer {
public:
    engine::SceneObject* gameControllerObj = nullptr;
    engine::Image* ballNeonicon = nullptr;
    engine::SceneObject* panelBalls = nullptr;
    engine::SceneObject* panelNeons = nullptr;
    /// The tab buttons, the open neon tab's mark and the title: with one kind of kit on sale
    /// there is no tab to choose, and the title names the kind.
    engine::SceneObject* ballsTabButton = nullptr;
    engine::SceneObject* neonsTabButton = nullptr;
    engine::SceneObject* neonsTabMark = nullptr;
    engine::Text* title = nullptr;

    /// Binds the panels' clicks, then hides the layer: it is built shown so that both tabs
    /// make their panels at launch.
    void start() override;

    void ShowCartSeting();
    /// The shop as the chooser opens it: the neon tab, without the ball tab's button.
    void ShowNeonKitShop();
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
    void showTabs(bool both);
    void UpdateBonusScore();
    void AssignEvents2BallKits();
    void AssignEvents2NeonKits();
    int canUnlockPoint = 0;
};

}  // namespace game
