/*
 * One panel of the chooser, tied to a kit by `panelId`. Its lock and price follow the stored
 * unlock state, while a click selects an unlocked kit or tries to buy a locked one. Buying stores
 * the unlock, hides the lock and then charges the price, and the new balance is pushed to the game
 * view and the chooser.
 */
#include "game/shop/BallPanel.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GamePlayScript.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "game/shop/Ball3DScript.h"
#include "game/shop/Card3DLayer.h"
#include "game/ui/Toast.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"

namespace game {

namespace {
constexpr engine::ColorF MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
constexpr engine::ColorF WHITE{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

void BallPanel::start() {
    checkUnlockBall();
}

void BallPanel::onClick() {
    if (SharedPreferences::isUnlockedCartBallKit(panelId)) {
        SharedPreferences::setCurrentBallKit(panelId);
    } else {
        const int balance = SharedPreferences::LoadBonusScore();
        // A balance exactly equal to the price is enough and leaves 0.
        if (balance < DEFAULT_PRICE) {
            // Nothing is bought or stored; the player is told why nothing happened.
            if (Toast* toast = cart3Dlayer->get<Card3DLayer>()->toast)
                toast->Show("Not enough points: " + std::to_string(DEFAULT_PRICE) + " needed");
            return;
        }
        SharedPreferences::setUnlockCartBallKit(panelId);
        showPanelUnlock();
        UpdateBonusScore();
    }
    // The other marks are cleared first, so that this panel's own mark is the last one written.
    cart3Dlayer->get<Card3DLayer>()->unChooseAll();
    setChoose();
}

// Subtracts without checking, so the caller must already have found the balance sufficient.
void BallPanel::UpdateBonusScore() {
    ApplicationModel::bonusScore = SharedPreferences::LoadBonusScore() - DEFAULT_PRICE;
    SharedPreferences::SaveBonusScore(ApplicationModel::bonusScore);
    gameControllerObj->get<GameController>()->gamePlayObj->get<GamePlayScript>()->SetBonusScoreView(
        ApplicationModel::bonusScore);
    cart3Dlayer->get<Card3DLayer>()->updateBonus();
}

// Changes only the look, the spin direction and background colour; nothing is stored here.
void BallPanel::setChoose() {
    ballLeft->setChoose(true);
    ballRight->setChoose(true);
    bg->get<engine::MeshRenderer>()->material().color = MAGENTA;
}

void BallPanel::setUnChoose() {
    ballLeft->setChoose(false);
    ballRight->setChoose(false);
    bg->get<engine::MeshRenderer>()->material().color = WHITE;
}

// Brings the mark back in line with the stored kit, whatever was shown before.
void BallPanel::updateCurrentBall() {
    if (panelId == SharedPreferences::getCurrentBallKitId())
        setChoose();
    else
        setUnChoose();
}

void BallPanel::checkUnlockBall() {
    if (SharedPreferences::isUnlockedCartBallKit(panelId))
        showPanelUnlock();
    else
        showPanelLock();
}

// Unlocks without checking or charging the balance.
void BallPanel::unlockBallKit() {
    SharedPreferences::setUnlockCartBallKit(panelId);
    showPanelUnlock();
}

// Reads the lock object's own active flag, so it reports what was last set on this panel and not
// the preference.
bool BallPanel::isLockShown() const {
    return objLock->activeSelf();
}

void BallPanel::showPanelLock() {
    objLock->setActive(true);
    objPrice->setActive(true);
}

void BallPanel::showPanelUnlock() {
    objLock->setActive(false);
    objPrice->setActive(false);
}

bool BallPanel::checkedBonusPoint2Unlock() const {
    return SharedPreferences::LoadBonusScore() >= DEFAULT_PRICE;
}

}  // namespace game
