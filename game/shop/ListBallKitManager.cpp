/*
 * Builds the panels of both shop tabs and later refreshes them. On awake each manager copies its
 * template once per kit and keeps pointers to the copies in id order. The shop reads these lists
 * to bind clicks, so awake must have run by then. Refreshing walks the same list and makes no new
 * panels.
 */
#include "game/shop/ListBallKitManager.h"

#include <string>

#include "game/shop/CartPanel.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace game {

namespace {

constexpr int KIT_QUANTITY = 6;

/// One panel copy of `tmpl` for kit `id`, named `prefix` + id, filled by `load`, placed under
/// `grid`. The template stays hidden in the scene, so the copy is shown once it is in place.
template <class Load>
engine::SceneObject& makePanel(engine::SceneObject& tmpl, engine::SceneObject& grid, int id,
                               const char* prefix, Load load) {
    engine::SceneObject& copy = tmpl.scene().instantiate(tmpl);
    copy.setName(prefix + std::to_string(id));
    // Dereferenced without a check: the template must carry a CartPanel.
    CartPanel& panel = *copy.get<CartPanel>();
    panel.setPanelId(id);
    // The loader builds asset paths from panelId, so the id has to be set first.
    load(panel);
    copy.setParent(&grid, true);
    // Done after setParent, so the panel ends at local scale 1 whatever the move did to its scale.
    copy.setLocalScale(engine::Vec3(1.0f));
    copy.setActive(true);
    return copy;
}

}  // namespace

void ListBallKitManager::awake() {
    // Set before InitBallKits, whose loop would build nothing with the initial 0.
    ballKitQuantity = KIT_QUANTITY;
    InitBallKits();
}

void ListBallKitManager::InitBallKits() {
    for (int id = 0; id < ballKitQuantity; ++id)
        ballKitList.push_back(&makePanel(*ballKitTemplate, *GridViewPanelBalls, id, "BallKit_",
                                         [](CartPanel& p) { p.LoadBallResource(); }));
}

// Needed after a change of neon kit too, since ball previews show the current neon bars.
void ListBallKitManager::ReloadBallKits() {
    for (engine::SceneObject* o : ballKitList) o->get<CartPanel>()->LoadBallResource();
}

void ListBallKitManager::CheckUnLockPanels() {
    for (engine::SceneObject* o : ballKitList) o->get<CartPanel>()->checkUnlockBall();
}

void ListNeonKitManager::awake() {
    neonKitQuantity = KIT_QUANTITY;
    InitNeonKits();
}

void ListNeonKitManager::InitNeonKits() {
    for (int id = 0; id < neonKitQuantity; ++id)
        neonKitList.push_back(&makePanel(*neonKitTemplate, *GridViewPanelNeons, id, "NeonKit_",
                                         [](CartPanel& p) { p.LoadNeonResource(); }));
}

void ListNeonKitManager::ReloadneonKits() {
    for (engine::SceneObject* o : neonKitList) o->get<CartPanel>()->LoadNeonResource();
}

void ListNeonKitManager::CheckUnLockPanels() {
    for (engine::SceneObject* o : neonKitList) o->get<CartPanel>()->checkUnlockNeon();
}

}  // namespace game
