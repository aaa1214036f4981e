#pragma once
/// One kit panel of the flat shop, copied from the tab's template: the kit's preview (two ball
/// sprites and two tinted neon bars) and, while the kit is locked, a price, a bonus-point icon
/// and a lock badge.

#include "game/nodes/GameNode.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class CartPanel : public GameNode {
public:
    engine::Image* ballLeft = nullptr;
    engine::Image* ballRight = nullptr;
    engine::Image* neonLeft = nullptr;
    engine::Image* neonRight = nullptr;
    int panelId = 0;
    engine::Text* price = nullptr;
    engine::Image* bonus = nullptr;
    engine::Image* locked = nullptr;

    void setPanelId(int id) { panelId = id; }
    void LoadBallResource();
    void LoadNeonResource();
    void setNeonColor(engine::ColorF colorLeft, engine::ColorF colorRight);
    void setBallColor(engine::ColorF colorLeft, engine::ColorF colorRight);
    void showPanelLock();
    void showPanelUnlock();
    void checkUnlockBall();
    void checkUnlockNeon();
    void unlockBallKit();
    void unlockNeonKit();

    /// Whether the lock badge draws (for the dump and tests).
    bool isLockShown() const;

    std::unique_ptr<engine::Component> clone() const override;
    void remapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
