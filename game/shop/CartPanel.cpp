/*
 * Fills and updates one panel of the flat shop. The same class serves both tabs: panelId is a ball
 * kit id when the ball methods are used and a neon kit id when the neon methods are, so a caller
 * must keep to one family per panel. The id has to be set before a load or lock check. Copies come
 * from clone followed by remapReferences.
 */
#include "game/shop/CartPanel.h"

#include <string>

#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/shop/NeonKit.h"
#include "platform/ui/UI.h"

namespace game {

namespace {
std::string kitPath(const std::string& prefix, int id) {
    return prefix + std::to_string(id);
}
}  // namespace

// Previews this panel's ball kit together with the neon kit now in use, so the picture goes stale
// when the current neon kit changes and has to be loaded again.
void CartPanel::LoadBallResource() {
    const int neonId = SharedPreferences::getCurrentNeonKitId();
    ballLeft->sprite = LoadResource(kitPath(Constants::BALL_LEFT_PREFIX_NAME, panelId));
    ballRight->sprite = LoadResource(kitPath(Constants::BALL_RIGHT_PREFIX_NAME, panelId));
    neonLeft->sprite = LoadResource(kitPath(Constants::NEON_LEFT_PREFIX_NAME, neonId));
    neonRight->sprite = LoadResource(kitPath(Constants::NEON_RIGHT_PREFIX_NAME, neonId));
    setNeonColor(NeonKit::GetNeonLeft(neonId), NeonKit::GetNeonRight(neonId));
}

// The mirror case: this panel's neon kit beside the current ball kit.
void CartPanel::LoadNeonResource() {
    const int ballId = SharedPreferences::getCurrentBallKitId();
    neonLeft->sprite = LoadResource(kitPath(Constants::NEON_LEFT_PREFIX_NAME, panelId));
    neonRight->sprite = LoadResource(kitPath(Constants::NEON_RIGHT_PREFIX_NAME, panelId));
    // The bars need a tint as well as a sprite, and it must come from the same id as the sprites.
    setNeonColor(NeonKit::GetNeonLeft(panelId), NeonKit::GetNeonRight(panelId));
    ballLeft->sprite = LoadResource(kitPath(Constants::BALL_LEFT_PREFIX_NAME, ballId));
    ballRight->sprite = LoadResource(kitPath(Constants::BALL_RIGHT_PREFIX_NAME, ballId));
}

void CartPanel::setNeonColor(engine::ColorF colorLeft, engine::ColorF colorRight) {
    neonLeft->color = colorLeft;
    neonRight->color = colorRight;
}

void CartPanel::setBallColor(engine::ColorF colorLeft, engine::ColorF colorRight) {
    ballLeft->color = colorLeft;
    ballRight->color = colorRight;
}

// Price, bonus icon and badge are switched together; isLockShown relies on this and reads the
// badge alone.
void CartPanel::showPanelLock() {
    price->enabled = true;
    bonus->enabled = true;
    locked->enabled = true;
}

void CartPanel::showPanelUnlock() {
    price->enabled = false;
    bonus->enabled = false;
    locked->enabled = false;
}

void CartPanel::checkUnlockBall() {
    if (SharedPreferences::isUnlockedCartBallKit(panelId))
        showPanelUnlock();
    else
        showPanelLock();
}

void CartPanel::checkUnlockNeon() {
    if (SharedPreferences::isUnlockedCartNeonKit(panelId))
        showPanelUnlock();
    else
        showPanelLock();
}

// Saves the unlock and updates the view, but takes no points; the shop charges separately.
void CartPanel::unlockBallKit() {
    SharedPreferences::setUnlockCartBallKit(panelId);
    showPanelUnlock();
}

void CartPanel::unlockNeonKit() {
    SharedPreferences::setUnlockCartNeonKit(panelId);
    showPanelUnlock();
}

bool CartPanel::isLockShown() const {
    return locked->enabled;
}

// Copies the pointers as they are, so they still name the source panel's objects until
// remapReferences has run. A new field must be added here, and a new pointer field there too.
std::unique_ptr<engine::Component> CartPanel::clone() const {
    auto c = std::make_unique<CartPanel>();
    c->parent = parent;
    c->childs = childs;
    c->ballLeft = ballLeft;
    c->ballRight = ballRight;
    c->neonLeft = neonLeft;
    c->neonRight = neonRight;
    c->panelId = panelId;
    c->price = price;
    c->bonus = bonus;
    c->locked = locked;
    return c;
}

void CartPanel::remapReferences(const engine::CloneMap& map) {
    map.remap(parent);
    // Taken by reference so that remap changes the vector's element and not a local copy.
    for (GameNode*& child : childs) map.remap(child);
    map.remap(ballLeft);
    map.remap(ballRight);
    map.remap(neonLeft);
    map.remap(neonRight);
    map.remap(price);
    map.remap(bonus);
    map.remap(locked);
}

}  // namespace game
