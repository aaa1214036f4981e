#include "game/scene/GameChooser.h"

#include <cmath>
#include <string>

#include "game/model/Tuning.h"
#include "game/scene/GameScene.h"
#include "game/shop/BackButtonScript.h"
#include "game/shop/Ball3DScript.h"
#include "game/shop/BallKit.h"
#include "game/shop/BallPanel.h"
#include "game/shop/Card3DLayer.h"
#include "game/shop/NeonShopButtonScript.h"
#include "game/shop/PanelListener.h"
#include "game/shop/ShopItemSetting.h"
#include "game/ui/Toast.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/StableMath.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"

namespace game::scene {

using engine::ColorF;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr int PANEL_COUNT = 6;
// Local units of the layer's plane, which faces the camera 3 units ahead of it: about
// ±1.0 across and ±1.8 up and down are in view on a 9:16 screen.
constexpr float PANEL_WIDTH = 0.92f;
constexpr float PANEL_HEIGHT = 0.74f;
constexpr float COLUMN_X = 0.49f;
constexpr float ROW_Y[3] = {0.6f, -0.2f, -1.0f};
constexpr float BALL_SIZE = 0.27f;
constexpr ColorF CYAN{0.25f, 0.92f, 1.0f, 1.0f};
constexpr ColorF GOLD{1.0f, 0.84f, 0.25f, 1.0f};
constexpr ColorF BACKDROP{0.035f, 0.025f, 0.1f, 1.0f};

class ChooserBuilder {
public:
    explicit ChooserBuilder(engine::Engine& e) : e_(e) {}

    SceneObject& node(const std::string& name, SceneObject& parent, Vec3 local) {
        SceneObject& o = e_.scene().create(name, &parent);
        o.setLocalPosition(local);
        return o;
    }
    /// A flat card of `size` (thin box) drawn unlit with `texture`, tinted `color`.
    engine::MeshRenderer& card(SceneObject& o, engine::Vec2 size, const char* texture,
                               ColorF color) {
        o.setLocalScale(Vec3(size.x, size.y, 0.002f));  // thin: no rim seen edge-on
        auto& r = o.add<engine::MeshRenderer>(engine::MeshKind::Cube);
        engine::Material& m = r.material();
        m.shader = engine::ShaderKind::Unlit;
        m.texture = texture ? texture : "";
        m.color = color;
        return r;
    }
    /// A pick shape for taps: the object's unit box, on the chooser's collision layer.
    void tappable(SceneObject& o) {
        auto& box = o.add<engine::BoxCollider>();
        box.setTrigger(true);  // nothing is meant to rest on it
        box.setLayer(CHOOSER_COLLISION_LAYER);
    }
    void sprite(SceneObject& o, const char* path, float width, ColorF color = {1, 1, 1, 1}) {
        auto& s = o.add<engine::SpriteRenderer>();
        s.sprite = e_.assets().sprite(path);
        s.color = color;
        const float native = s.sprite ? s.sprite->worldSize().x : 1.0f;
        o.setLocalScale(Vec3(width / native));
    }
    engine::TextMesh& text(SceneObject& o, const std::string& value, float size, ColorF color) {
        auto& t = o.add<engine::TextMesh>();
        t.text = value;
        t.characterSize = size;
        t.color = color;
        return t;
    }

    engine::Engine& e_;
};

BallPanel& buildPanel(ChooserBuilder& b, SceneObject& layer, int id, SceneRefs& refs) {
    const std::string name = "BallPanel_" + std::to_string(id);
    const float x = (id % 2 == 0) ? -COLUMN_X : COLUMN_X;
    SceneObject& root = b.node(name, layer, Vec3(x, ROW_Y[id / 2], 0.0f));
    auto& panel = root.add<BallPanel>();
    panel.panelId = id;
    panel.gameControllerObj = refs.controller;
    panel.cart3Dlayer = &layer;

    SceneObject& bg = b.node(name + "_Bg", root, Vec3(0.0f));
    b.card(bg, {PANEL_WIDTH, PANEL_HEIGHT}, "UI/kit_card", {1, 1, 1, 1});
    b.tappable(bg);
    bg.add<PanelListener>().ballPanel = &panel;
    panel.bg = &bg;

    auto previewBall = [&](const char* side, float dx, const engine::Material* material) {
        SceneObject& ball = b.node(name + "_Ball" + side, root, Vec3(dx, 0.05f, -0.16f));
        ball.setLocalScale(Vec3(BALL_SIZE));
        ball.add<engine::MeshRenderer>(engine::MeshKind::Sphere).setSharedMaterial(material);
        return &ball.add<Ball3DScript>();
    };
    panel.ballLeft = previewBall("Left", -0.19f, BallKit::GetBallLeft(id));
    panel.ballRight = previewBall("Right", 0.19f, BallKit::GetBallRight(id));

    SceneObject& lock = b.node(name + "_Lock", root, Vec3(0.34f, 0.25f, -0.05f));
    b.sprite(lock, "UI/icon_lock", 0.17f, GOLD);
    panel.objLock = &lock;

    SceneObject& price = b.node(name + "_Price", root, Vec3(0.0f, -0.25f, -0.05f));
    SceneObject& priceIcon = b.node(name + "_PriceIcon", price, Vec3(-0.16f, 0.0f, 0.0f));
    b.sprite(priceIcon, "UI/icon_bonus", 0.13f, GOLD);
    SceneObject& priceText = b.node(name + "_PriceText", price, Vec3(0.06f, 0.0f, 0.0f));
    b.text(priceText, std::to_string(BallPanel::DEFAULT_PRICE), 0.15f, GOLD);
    panel.objPrice = &price;
    return panel;
}

}  // namespace

void buildChooser(engine::Engine& e, SceneRefs& refs) {
    ChooserBuilder b(e);
    // On the camera's line of sight 3 units ahead, facing it (its pitch): the panels are
    // square to the view wherever the camera stands along z.
    const Vec3 cam = tuning::CAMERA_POSITION;
    const float pitch = glm::radians(tuning::CAMERA_PITCH_DEGREES);
    SceneObject& layer = e.scene().create("Card3DLayer");
    layer.setPosition(Vec3(cam.x, cam.y - Card3DLayer::CAMERA_DISTANCE * engine::stable::tan(pitch),
                           cam.z + 3.0f));
    layer.setRotation(engine::stable::angleAxis(pitch, Vec3(1, 0, 0)));
    auto& stack = layer.add<engine::Layer3D>();
    stack.sortOrder = CHOOSER_SORT_ORDER;
    stack.modal = true;  // while it is up, nothing behind it hears a touch
    stack.collisionLayer = CHOOSER_COLLISION_LAYER;
    auto& chooser = layer.add<Card3DLayer>();
    chooser.gameControllerObj = refs.controller;
    chooser.camera = refs.camera;
    chooser.toast = refs.toast ? refs.toast->get<Toast>() : nullptr;

    // Covers the screens behind it (the game-over screen stays active under the chooser).
    SceneObject& backdrop = b.node("ChooserBackdrop", layer, Vec3(0.0f, 0.0f, 0.8f));
    b.card(backdrop, {24.0f, 12.0f}, nullptr, BACKDROP);  // wider than any window's view

    SceneObject& title = b.node("ChooserTitle", layer, Vec3(0.0f, 1.5f, -0.05f));
    b.text(title, "BALL KITS", 0.24f, CYAN);
    SceneObject& bonusIcon = b.node("ChooserBonusIcon", layer, Vec3(-0.2f, 1.18f, -0.05f));
    b.sprite(bonusIcon, "UI/icon_bonus", 0.17f, GOLD);
    SceneObject& bonusText = b.node("ChooserBonusText", layer, Vec3(0.08f, 1.18f, -0.05f));
    chooser.bonus = &b.text(bonusText, "0", 0.19f, GOLD);

    for (int id = 0; id < PANEL_COUNT; ++id)
        chooser.ballPanels.push_back(&buildPanel(b, layer, id, refs));

    // The back control: a round home button.
    SceneObject& back = b.node("ChooserBackButton", layer, Vec3(-0.62f, -1.62f, -0.02f));
    b.card(back, {0.36f, 0.36f}, "UI/chooser_home", {1, 1, 1, 1});
    b.tappable(back);
    back.add<BackButtonScript>().parentLayer = &chooser;
    SceneObject& backIcon = b.node("ChooserBackIcon", layer, Vec3(-0.62f, -1.62f, -0.06f));
    b.sprite(backIcon, "UI/icon_home", 0.22f);

    // The way to the neon kits of the flat shop.
    SceneObject& neon = b.node("ChooserNeonButton", layer, Vec3(0.3f, -1.62f, -0.02f));
    b.card(neon, {1.0f, 0.36f}, "UI/chooser_neon", {1, 1, 1, 1});
    b.tappable(neon);
    auto& neonScript = neon.add<NeonShopButtonScript>();
    neonScript.parentLayer = &chooser;
    neonScript.shop = refs.shop ? refs.shop->get<ShopItemSetting>() : nullptr;
    SceneObject& neonText = b.node("ChooserNeonText", layer, Vec3(0.3f, -1.62f, -0.06f));
    b.text(neonText, "NEON KITS", 0.13f, {1, 1, 1, 1});

    layer.setActive(false);
    refs.cart = &layer;
}

}  // namespace game::scene
