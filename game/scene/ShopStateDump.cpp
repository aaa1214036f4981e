/*
 * Reports both shops from what their components hold at the moment of the call. dumpShops writes
 * the chooser from Card3DLayer's panels, then the flat shop, whose two tab lists go through
 * dumpFlatPanels. Either block is left out when its object in `refs` is null; a shop that is built
 * but closed is still written in full, with "open" false.
 */
#include "game/scene/ShopStateDump.h"

#include "game/persistence/SharedPreferences.h"
#include "game/scene/GameScene.h"
#include "game/shop/Ball3DScript.h"
#include "game/shop/BallPanel.h"
#include "game/shop/Card3DLayer.h"
#include "game/shop/CartPanel.h"
#include "game/shop/ListBallKitManager.h"
#include "game/shop/ShopItemSetting.h"
#include "platform/app/Json.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"

namespace game {

namespace {

// The background colour that marks a chosen panel, compared with ==; it is not the screens'
// palette magenta, which is (1, 0.3, 0.85).
constexpr engine::ColorF MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};

void dumpFlatPanels(const std::vector<engine::SceneObject*>& list, engine::Json& out) {
    out = engine::jsonArray(list.size());
    for (const engine::SceneObject* o : list) {
        // Every object in the list must carry a CartPanel.
        const CartPanel& p = *o->get<CartPanel>();
        engine::Json& entry = out.emplace_back(engine::jsonObject(2));
        entry["id"] = p.panelId;
        entry["locked"] = p.isLockShown();
    }
}

}  // namespace

void dumpShops(const SceneRefs& refs, engine::Json& out) {
    if (refs.cart) {
        const Card3DLayer& layer = *refs.cart->get<Card3DLayer>();
        engine::Json& chooser = out["chooser"] = engine::jsonObject(3);
        chooser["open"] = refs.cart->activeInHierarchy();
        chooser["bonusText"] = layer.bonus ? layer.bonus->text : "";
        engine::Json& panels = chooser["panels"] = engine::jsonArray(layer.ballPanels.size());
        for (const BallPanel* p : layer.ballPanels) {
            const auto* bg = p->bg->get<engine::MeshRenderer>();
            const engine::Material* m = bg ? bg->drawMaterial() : nullptr;
            engine::Json& entry = panels.emplace_back(engine::jsonObject(5));
            entry["id"] = p->panelId;
            entry["locked"] = p->isLockShown();
            // Read off the background's material, so a panel without one counts as not chosen.
            entry["chosen"] = m && m->color == MAGENTA;
            entry["spin"] = p->ballLeft->spinDirection();
            entry["object"] = p->bg->name();  // what `tap3d` names to tap this panel
        }
    }
    if (refs.shop) {
        const ShopItemSetting& setting = *refs.shop->get<ShopItemSetting>();
        engine::Json& shop = out["shop"] = engine::jsonObject(7);
        shop["open"] = refs.shop->activeInHierarchy();
        // activeSelf ignores the parents, so the open tab is named even while the shop itself is
        // hidden. Balls are tested first and win if both are active.
        shop["tab"] = setting.panelBalls->activeSelf()   ? "balls"
                      : setting.panelNeons->activeSelf() ? "neons"
                                                         : "";
        shop["currentBallKit"] = SharedPreferences::getCurrentBallKitId();
        shop["currentNeonKit"] = SharedPreferences::getCurrentNeonKitId();
        dumpFlatPanels(setting.panelBalls->get<ListBallKitManager>()->GetBallKitList(),
                       shop["ballPanels"]);
        dumpFlatPanels(setting.panelNeons->get<ListNeonKitManager>()->GetNeonKitList(),
                       shop["neonPanels"]);
    }
}

}  // namespace game
