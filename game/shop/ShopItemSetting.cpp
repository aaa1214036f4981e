/*
 * Runs a shop layer with a ball tab and a neon tab, showing one at a time. At start each kit
 * panel's button is bound to a handler that either makes an unlocked kit current or sells a locked
 * one. A sale goes through a balance check, the panel's unlock and then the deduction, which
 * brings the store, the model and the gameplay view to the same balance.
 */
#include "game/shop/ShopItemSetting.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GamePlayScript.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/shop/CartPanel.h"
#include "game/shop/ListBallKitManager.h"
#include "game/shop/NeonKit.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace game {

namespace {
constexpr int PRICE = 10;
}

// The price is set here, so price() returns 0 until this has run. Binding reads each tab's
// finished panel list; a panel added later would get no click handler.
void ShopItemSetting::start() {
    canUnlockPoint = PRICE;
    AssignEvents2BallKits();
    AssignEvents2NeonKits();
    HideLayer();
}

void ShopItemSetting::AssignEvents2BallKits() {
    // The listener keeps raw pointers to the shop and the panel, so both must outlive the button.
    for (engine::SceneObject* o : panelBalls->get<ListBallKitManager>()->GetBallKitList()) {
        CartPanel* panel = o->get<CartPanel>();
        o->get<engine::Button>()->addListener([this, panel] { OnClickPanelBall(*panel); });
    }
}

void ShopItemSetting::AssignEvents2NeonKits() {
    for (engine::SceneObject* o : panelNeons->get<ListNeonKitManager>()->GetNeonKitList()) {
        CartPanel* panel = o->get<CartPanel>();
        o->get<engine::Button>()->addListener([this, panel] { OnClickPanelNeon(*panel); });
    }
}

void ShopItemSetting::ShowCartSeting() {
    showTabs(true);
    object().setActive(true);
    switchToPanelBalls();
}

void ShopItemSetting::ShowNeonKitShop() {
    showTabs(false);
    object().setActive(true);
    switchToPanelNeons();
}

void ShopItemSetting::showTabs(bool both) {
    // Null controls are skipped, so a layer without tab buttons, mark or title still opens.
    for (engine::SceneObject* o : {ballsTabButton, neonsTabButton, neonsTabMark})
        if (o) o->setActive(both);
    if (title) title->setText(both ? "KIT SHOP" : "NEON KITS");
}

void ShopItemSetting::switchToPanelBalls() {
    panelNeons->setActive(false);
    ballNeonicon->sprite = LoadResource(Constants::BALL_RIGHT_PREFIX_NAME + "0");
    // Size and tint are reset because the neon tab leaves the shared icon narrow and coloured.
    ballNeonicon->rect.sizeDelta = {110, 110};
    ballNeonicon->color = {1, 1, 1, 1};
    ListBallKitManager& balls = *panelBalls->get<ListBallKitManager>();
    // Locks and previews are refreshed while the tab is still hidden, so it appears with its
    // current state.
    balls.CheckUnLockPanels();
    balls.ReloadBallKits();
    panelBalls->setActive(true);
}

void ShopItemSetting::switchToPanelNeons() {
    panelBalls->setActive(false);
    ballNeonicon->sprite = LoadResource(Constants::NEON_LEFT_PREFIX_NAME + "0");
    // A bar in its kit's colour, as the cards show it, not a white sprite stretched square.
    ballNeonicon->rect.sizeDelta = {36, 120};
    ballNeonicon->color = NeonKit::GetNeonLeft(0);
    ListNeonKitManager& neons = *panelNeons->get<ListNeonKitManager>();
    neons.CheckUnLockPanels();
    neons.ReloadneonKits();
    panelNeons->setActive(true);
}

void ShopItemSetting::OnClickPanelBall(CartPanel& cartPanel) {
    if (SharedPreferences::isUnlockedCartBallKit(cartPanel.panelId)) {
        SharedPreferences::setCurrentBallKit(cartPanel.panelId);
        return;
    }
    // With too few points the tap changes nothing: at price 10, a balance of 9 stops here and 10
    // goes on.
    if (!checkedBonusPoint2Unlock()) return;
    cartPanel.unlockBallKit();
    UpdateBonusScore();
}

void ShopItemSetting::OnClickPanelNeon(CartPanel& cartPanel) {
    if (SharedPreferences::isUnlockedCartNeonKit(cartPanel.panelId)) {
        SharedPreferences::setCurrentNeonKit(cartPanel.panelId);
        return;
    }
    if (!checkedBonusPoint2Unlock()) return;
    cartPanel.unlockNeonKit();
    UpdateBonusScore();
}

// Subtracts from the stored balance, not the model's copy: 25 stored points become 15. It does no
// check itself, so callers must call checkedBonusPoint2Unlock first.
void ShopItemSetting::UpdateBonusScore() {
    ApplicationModel::bonusScore = SharedPreferences::LoadBonusScore() - canUnlockPoint;
    SharedPreferences::SaveBonusScore(ApplicationModel::bonusScore);
    gameControllerObj->get<GameController>()->gamePlayObj->get<GamePlayScript>()->SetBonusScoreView(
        ApplicationModel::bonusScore);
}

void ShopItemSetting::HomeBtnClick() {
    HideLayer();
    gameControllerObj->get<GameController>()->Home();
}

// Only hides the layer; HomeBtnClick is the one that also sends the controller home.
void ShopItemSetting::Home() {
    HideLayer();
}

bool ShopItemSetting::checkedBonusPoint2Unlock() const {
    return SharedPreferences::LoadBonusScore() >= canUnlockPoint;
}

void ShopItemSetting::HideLayer() {
    object().setActive(false);
}

}  // namespace game
