#include "game/scene/GameShop.h"

#include <string>

#include "game/scene/GameScene.h"
#include "game/scene/ScreenBuilder.h"
#include "game/shop/CartPanel.h"
#include "game/shop/ListBallKitManager.h"
#include "game/shop/ShopItemSetting.h"

namespace game::scene {

namespace {

constexpr ColorF BACKDROP{0.045f, 0.03f, 0.12f, 1.0f};
constexpr ColorF CARD{0.16f, 0.13f, 0.36f, 1.0f};
constexpr ColorF CARD_RIM{0.45f, 0.35f, 0.95f, 1.0f};
constexpr Vec2 CELL{470.0f, 330.0f};

/// The panel every tab copies: a card button with the kit's two ball sprites over its two
/// neon bars, and the price, bonus icon and lock badge of a locked kit. Hidden: only its copies
/// show.
SceneObject& buildTemplate(Builder& b, SceneObject& shop, const std::string& name) {
    Button& card = b.plainButton(shop, name, RectTransform::at({0.5f, 0.5f}, {0, 0}, CELL));
    SceneObject& root = card.object();
    b.image(root, name + "Rim", RectTransform::fill(), "UI/button", CARD_RIM).cornerRadius = 44;
    RectTransform face = RectTransform::fill();
    face.sizeDelta = {-10, -10};
    b.image(root, name + "Face", face, "UI/button", CARD).cornerRadius = 40;
    auto& panel = root.add<CartPanel>();
    panel.neonLeft =
        &b.image(root, "NeonLeft", RectTransform::at({0.5f, 0.5f}, {-120, 20}, {50, 200}), nullptr);
    panel.neonRight =
        &b.image(root, "NeonRight", RectTransform::at({0.5f, 0.5f}, {120, 20}, {50, 200}), nullptr);
    panel.ballLeft =
        &b.image(root, "BallLeft", RectTransform::at({0.5f, 0.5f}, {-60, 30}, {110, 110}), nullptr);
    panel.ballRight =
        &b.image(root, "BallRight", RectTransform::at({0.5f, 0.5f}, {60, 30}, {110, 110}), nullptr);
    panel.bonus =
        &b.image(root, "PriceIcon", RectTransform::at({0.5f, 0.5f}, {-40, -115}, {62, 62}),
                 "UI/icon_bonus", GOLD);
    panel.price = &b.text(root, "PriceText", RectTransform::at({0.5f, 0.5f}, {30, -115}, {120, 70}),
                          "10", 58, GOLD);
    panel.locked = &b.image(root, "LockBadge", RectTransform::at({1, 1}, {-52, -52}, {72, 72}),
                            "UI/icon_lock", GOLD);
    root.setActive(false);
    return root;
}

/// A tab: its grid of panels, copied from its own template when the tab's manager wakes, and
/// the bar under its tab button at `tabX` that marks it open (only the open tab is active).
SceneObject& buildTab(Builder& b, SceneObject& shop, const std::string& name, float tabX,
                      SceneObject*& grid) {
    SceneObject& tab = b.image(shop, name, RectTransform::fill(), nullptr, {0, 0, 0, 0}).object();
    b.image(tab, name + "Mark", RectTransform::at({0.5f, 0.79f}, {tabX, -72}, {220, 14}), nullptr,
            BUTTON_HOT)
        .cornerRadius = 7;
    Image& gridImg =
        b.image(tab, name + "Grid", RectTransform::at({0.5f, 0.46f}, {0, 0}, {980, 1030}), nullptr,
                {0, 0, 0, 0});
    auto& layout = gridImg.object().add<engine::GridLayout>();
    layout.cellSize = CELL;
    layout.spacing = {40.0f, 20.0f};
    layout.columns = 2;
    grid = &gridImg.object();
    return tab;
}

/// A pill-shaped tab button with a caption.
Button& tabButton(Builder& b, SceneObject& shop, const std::string& name, float x,
                  const char* caption) {
    Button& button =
        b.plainButton(shop, name, RectTransform::at({0.5f, 0.79f}, {x, 0}, {340, 110}));
    b.image(button.object(), name + "Background", RectTransform::fill(), "UI/button", BUTTON)
        .cornerRadius = 55;
    b.text(button.object(), name + "Text", RectTransform::fill(), caption, 54, WHITE);
    return button;
}

}  // namespace

void buildShop(engine::Engine& e, SceneRefs& refs) {
    Builder b(e);
    SceneObject& shop = b.layer("ShopLayer", SHOP_SORT_ORDER, true);
    auto& setting = shop.add<ShopItemSetting>();
    setting.gameControllerObj = refs.controller;

    // A clear veil over the whole screen takes every touch the shop's buttons do not, so
    // nothing behind the shop hears one.
    b.image(shop, "ShopVeil", RectTransform::fill(), nullptr, {0, 0, 0, 0}).raycastTarget = true;
    // The top strip stays clear: the gameplay layer's bonus balance shows there.
    RectTransform backdrop = RectTransform::fill();
    backdrop.anchorMax = {1.0f, 0.915f};
    b.image(shop, "ShopBackdrop", backdrop, nullptr, BACKDROP).cornerRadius = 60;
    setting.title = &b.text(shop, "ShopTitle", Builder::line(0.87f, 130), "KIT SHOP", 104, CYAN);
    setting.ballNeonicon = &b.image(
        shop, "ShopTabIcon", RectTransform::at({0.5f, 0.87f}, {-410, 0}, {110, 110}), nullptr);

    SceneObject& ballTemplate = buildTemplate(b, shop, "BallKitTemplate");
    SceneObject& neonTemplate = buildTemplate(b, shop, "NeonKitTemplate");
    SceneObject* ballGrid = nullptr;
    SceneObject* neonGrid = nullptr;
    SceneObject& balls = buildTab(b, shop, "PanelBalls", -185, ballGrid);
    SceneObject& neons = buildTab(b, shop, "PanelNeons", 185, neonGrid);
    auto& ballManager = balls.add<ListBallKitManager>();
    ballManager.GridViewPanelBalls = ballGrid;
    ballManager.ballKitTemplate = &ballTemplate;
    auto& neonManager = neons.add<ListNeonKitManager>();
    neonManager.GridViewPanelNeons = neonGrid;
    neonManager.neonKitTemplate = &neonTemplate;
    setting.panelBalls = &balls;
    setting.panelNeons = &neons;

    Button& ballsTab = tabButton(b, shop, "ShopBallsTab", -185, "BALLS");
    ballsTab.addListener([&setting] { setting.switchToPanelBalls(); });
    setting.ballsTabButton = &ballsTab.object();
    Button& neonsTab = tabButton(b, shop, "ShopNeonsTab", 185, "NEONS");
    neonsTab.addListener([&setting] { setting.switchToPanelNeons(); });
    setting.neonsTabButton = &neonsTab.object();
    setting.neonsTabMark = shop.scene().find("PanelNeonsMark");
    b.button(shop, "ShopHomeButton", {0.5f, 0.075f}, {0, 0}, 190, "UI/icon_home")
        .addListener([&setting] { setting.HomeBtnClick(); });
    refs.shop = &shop;
}

}  // namespace game::scene
