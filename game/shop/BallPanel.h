#pragma once
/// One panel of the 3D chooser: a ball kit's background, two spinning preview balls, a lock
/// badge and a price tag. Tapping it selects the kit when it is unlocked, or buys it for
/// DEFAULT_PRICE bonus points (read from the store) and selects it.

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class Ball3DScript;

class BallPanel : public engine::Behaviour {
public:
    int panelId = 0;
    engine::SceneObject* gameControllerObj = nullptr;
    engine::SceneObject* cart3Dlayer = nullptr;
    engine::SceneObject* objLock = nullptr;
    engine::SceneObject* objPrice = nullptr;
    engine::SceneObject* bg = nullptr;
    Ball3DScript* ballLeft = nullptr;
    Ball3DScript* ballRight = nullptr;

    static constexpr int DEFAULT_PRICE = 100;

    void start() override;

    void onClick();
    void setChoose();
    void setUnChoose();
    void updateCurrentBall();
    void checkUnlockBall();
    void unlockBallKit();

    /// Whether the lock badge shows (for the dump and tests).
    bool isLockShown() const;

private:
    void showPanelLock();
    void showPanelUnlock();
    bool checkedBonusPoint2Unlock() const;
    void UpdateBonusScore();
};

}  // namespace game
