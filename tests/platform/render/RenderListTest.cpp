// The draw list built headless from small scenes: which items each layer draws, in which
// order, where contact shadows fall, how the ground grid follows the neon, and that a steady
// frame builds it without allocating.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"
#include "support/MallocCounter.h"

namespace {

using namespace engine;

// Builds small scenes in a real engine, runs a frame and compares the resulting draw list with the
// expected passes, layers and values. The helpers create meshes and shadow-casting balls, and
// build() runs the frame and returns the engine's list, from which names() and layerNames() read
// the drawing order as plain strings. The engine owns the scene and the list, so a test reads its
// reference before it builds again. Every test starts from the same unrotated camera ten units
// behind the origin, looking along +z, so a larger z means farther away.
class RenderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig config;
        config.screenSize = Vec2(360, 640);
        engine_ = std::make_unique<Engine>(std::move(config));
        SceneObject& cam = scene().create("Camera");
        cam.setPosition(Vec3(0, 0, -10));
        camera_ = &cam.add<Camera>();
        engine_->setMainCamera(camera_);
        engine_->launch();
    }
    Scene& scene() { return engine_->scene(); }
    /// Runs a frame of `seconds` and reads the list it ends with.
    const RenderList& build(double seconds = 0.0) {
        // Zero seconds still runs a whole frame and yields a list, so tests that don't depend on
        // time leave the argument out.
        engine_->frame(seconds);
        return engine_->renderList();
    }
    SceneObject& mesh(const std::string& name, MeshKind kind, Vec3 at, Vec3 size,
                      float alpha = 1.0f) {
        SceneObject& o = scene().create(name);
        o.setPosition(at);
        o.setLocalScale(size);
        o.add<MeshRenderer>(kind).material().color = {1, 1, 1, alpha};
        return o;
    }
    SceneObject& ball(Vec3 at) {
        // Scale 1 makes the radius 0.5: a ball at height y has its lowest point at y - 0.5. The
        // shadow test repeats the numbers below in its expected values, so the two must change
        // together.
        SceneObject& b = mesh("Ball", MeshKind::Sphere, at, Vec3(1.0f));
        auto& s = b.add<ContactShadow>();
        s.size = 3.0f;
        s.growth = 0.5f;
        s.fit = 0.9f;
        s.opacity = 0.6f;
        s.fade = 0.7f;
        return b;
    }
    /// Names of one pass of a layer, in drawing order.
    static std::vector<std::string> names(const RenderList& list, const DrawLayer& layer,
                                          DrawPass pass) {
        std::vector<std::string> out;
        // begin and end bound one pass of one layer. An item without an object is listed as a
        // dash, so it still shows up in a comparison.
        for (const DrawItem* i = list.begin(layer, pass); i != list.end(layer, pass); ++i)
            out.push_back(i->object ? i->object->name() : "-");
        return out;
    }
    static std::vector<std::string> layerNames(const RenderList& list) {
        std::vector<std::string> out;
        for (const DrawLayerSummary& s : summarize(list)) out.push_back(s.layer);
        return out;
    }

    std::unique_ptr<Engine> engine_;
    Camera* camera_ = nullptr;
};

TEST_F(RenderListTest, OpaqueMeshesDrawFrontToBackAndTranslucentOnesBackToFront) {
    // Far is created before Near and GlassNear before GlassFar, so creation order can't pass for
    // sorting. Near opaque surfaces first let the depth test reject what they hide; blending needs
    // the farther surface drawn already.
    mesh("Far", MeshKind::Cube, Vec3(0, 0, 20), Vec3(1));
    mesh("Near", MeshKind::Cube, Vec3(0, 0, 0), Vec3(1));
    mesh("GlassNear", MeshKind::Cube, Vec3(1, 0, 0), Vec3(1), 0.5f);
    mesh("GlassFar", MeshKind::Cube, Vec3(1, 0, 15), Vec3(1), 0.5f);
    // Two ways to leave the list: the object is inactive, or its renderer is switched off while
    // the object stays active.
    SceneObject& hidden = mesh("Hidden", MeshKind::Cube, Vec3(0, 0, 5), Vec3(1));
    hidden.setActive(false);
    mesh("Invisible", MeshKind::Cube, Vec3(0, 0, 6), Vec3(1)).get<MeshRenderer>()->visible = false;

    const RenderList& list = build();
    const DrawLayer* world = list.world();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(names(list, *world, DrawPass::Opaque), (std::vector<std::string>{"Near", "Far"}));
    EXPECT_EQ(names(list, *world, DrawPass::Blended),
              (std::vector<std::string>{"GlassFar", "GlassNear"}));
}

TEST_F(RenderListTest, WorldSpritesDrawBySortingOrderThenBackToFront) {
    struct Case {
        const char* name;
        int order;
        float z;
    };
    // The sorting order outranks depth: A1 at z 3 lies behind B0near at z 1 and is still drawn
    // after it. Depth decides between the two sprites of order 0, z 9 before z 1.
    for (const Case& c :
         {Case{"B0near", 0, 1}, Case{"A1", 1, 3}, Case{"B0far", 0, 9}, Case{"C-1", -1, 0}}) {
        SceneObject& o = scene().create(c.name);
        o.setPosition(Vec3(0, 0, c.z));
        o.add<SpriteRenderer>().sortingOrder = c.order;
    }
    const RenderList& list = build();
    EXPECT_EQ(names(list, *list.world(), DrawPass::Sprite),
              (std::vector<std::string>{"C-1", "B0far", "B0near", "A1"}));
}

TEST_F(RenderListTest, AContactShadowLiesOnTheHighestBoxBelowTheBall) {
    // A wide floor, a narrow step on it and a slab above where the ball hangs.
    mesh("Floor", MeshKind::Cube, Vec3(0, -1, 0), Vec3(10, 1, 10));   // top at -0.5
    // A box's top is its centre plus half its height: 0 + 0.5 here, -1 + 0.5 for the floor. The
    // step reaches from -1 to 1 in x and the floor from -5 to 5, which is why a ball at x 3 finds
    // the floor and one at x 20 finds nothing.
    mesh("Step", MeshKind::Cube, Vec3(0, 0, 0), Vec3(2, 1, 2));       // top at 0.5
    mesh("Slab", MeshKind::Cube, Vec3(0, 6, 0), Vec3(10, 0.2f, 10));  // above the balls
    struct Case {
        Vec3 ball;
        float surface;  // the top it lands on; NAN: none below
        float width;    // that box's width
    };
    const Case cases[] = {
        {{0, 1.0f, 0}, 0.5f, 2.0f},    // resting on the step
        {{0, 3.0f, 0}, 0.5f, 2.0f},    // high above it
        {{3, 1.0f, 0}, -0.5f, 10.0f},  // beside the step: the floor
        {{20, 1.0f, 0}, NAN, 0.0f},    // past every box
        {{0, 0.2f, 0}, -0.5f, 10.0f},  // sunk into the step: its top is above the centre
    };
    for (const Case& c : cases) {
        SceneObject& b = ball(c.ball);
        const RenderList& list = build();
        const DrawLayer& world = *list.world();
        SCOPED_TRACE(testing::Message() << "ball at " << c.ball.x << ", " << c.ball.y);
        // NAN is unequal even to itself, so == could not detect this marker.
        if (std::isnan(c.surface)) {
            EXPECT_EQ(world.pass(DrawPass::Shadow).size(), 0u);
        } else {
            ASSERT_EQ(world.pass(DrawPass::Shadow).size(), 1u);
            const DrawItem& s = *list.begin(world, DrawPass::Shadow);
            const Vec3 at(s.place[3]);
            EXPECT_FLOAT_EQ(at.x, c.ball.x);
            EXPECT_FLOAT_EQ(at.z, c.ball.z);
            // The shadow sits 0.01 above the surface; lying exactly in it, the two would fight
            // over depth.
            EXPECT_NEAR(at.y, c.surface + 0.01f, 1e-5f);
            // The gap between the ball's lowest point and the surface. The ball at 3.0 over the
            // step has 3.0 - 0.5 - 0.5 = 2.
            const float height = std::max(c.ball.y - 0.5f - c.surface, 0.0f);
            // Opacity decays with the gap: 0.6 when resting, 0.6 × e^-1.4, about 0.148, at a gap
            // of 2.
            EXPECT_NEAR(s.color.a, 0.6f * std::exp(-0.7f * height), 1e-5f);
            // The size grows with the gap until the box's width caps it. Over the step, resting
            // gives 1.5, under the cap of 0.9 × 2 = 1.8; a gap of 2 would give 3 and is cut to
            // 1.8. Over the floor, a gap of 1 gives 2.25, far below its cap of 9.
            EXPECT_NEAR(s.scale.x, std::min(0.5f * 3.0f * (1 + 0.5f * height), 0.9f * c.width),
                        1e-5f);
        }
        // The boxes serve all cases, but an earlier ball left active would add its own shadow and
        // break the count of one.
        b.setActive(false);
    }
}

TEST_F(RenderListTest, OnlyObjectsWithAContactShadowCastOne) {
    mesh("Floor", MeshKind::Cube, Vec3(0, -1, 0), Vec3(10, 1, 10));
    mesh("PlainBall", MeshKind::Sphere, Vec3(-2, 1, 0), Vec3(1));
    ball(Vec3(2, 1, 0));
    const RenderList& list = build();
    ASSERT_EQ(list.world()->pass(DrawPass::Shadow).size(), 1u);
    // The position tells whose shadow it is: the plain ball stands at x -2.
    EXPECT_FLOAT_EQ(list.begin(*list.world(), DrawPass::Shadow)->place[3].x, 2.0f);
}

TEST_F(RenderListTest, LayersFollowTheWorldAndOverlaysBySortOrder) {
    // The canvases and the 3D layer are created in the order 50, 10, 30, so the expected 10, 30,
    // 50 can come from sortOrder alone.
    SceneObject& front = scene().create("FrontCanvas");
    front.add<Canvas>().sortOrder = 50;
    SceneObject& label = scene().create("Label", &front);
    label.add<Text>().setText("hi");
    SceneObject& back = scene().create("BackCanvas");
    back.add<Canvas>().sortOrder = 10;
    scene().create("Panel", &back).add<Image>();
    SceneObject& stack = scene().create("Stack");
    stack.add<Layer3D>().sortOrder = 30;
    mesh("Card", MeshKind::Cube, Vec3(0), Vec3(1)).setParent(&stack);
    mesh("Ground", MeshKind::Cube, Vec3(0, -3, 0), Vec3(1));
    SceneObject& fade = scene().create("Fade");
    fade.add<SpriteRenderer>().screenOverlay = true;

    const RenderList& list = build();
    EXPECT_EQ(layerNames(list), (std::vector<std::string>{"world", "overlays", "BackCanvas",
                                                          "Stack", "FrontCanvas"}));
    const auto summary = summarize(list);
    EXPECT_EQ(summary[0].opaque, 1) << "the card is drawn in its layer, not in the world";
    EXPECT_EQ(summary[1].sprites, 1);
    EXPECT_EQ(summary[2].images, 1);
    EXPECT_EQ(summary[3].opaque, 1);
    EXPECT_EQ(summary[4].uiTexts, 1);

    // A 3D layer whose camera is off is not drawn; without a main camera there is no world.
    SceneObject& offCam = scene().create("OffCamera");
    stack.get<Layer3D>()->camera = &offCam.add<Camera>();
    offCam.setActive(false);
    // Both cameras are now off, so the world and Stack go in the same build. The overlays and the
    // canvases stay, as they don't depend on a scene camera.
    camera_->object().setActive(false);
    EXPECT_EQ(layerNames(build()),
              (std::vector<std::string>{"overlays", "BackCanvas", "FrontCanvas"}));
}

TEST_F(RenderListTest, UiItemsSkipWhatShowsNothing) {
    SceneObject& canvas = scene().create("Canvas");
    canvas.add<Canvas>();
    auto add = [&](const char* name) -> SceneObject& { return scene().create(name, &canvas); };
    // Of these five children two may remain: full transparency, a disabled component and a text
    // without characters each drop one. The survivors keep their creation order, so index 0 is
    // Shown and index 1 is Words.
    add("Shown").add<Image>().cornerRadius = 10.0f;
    add("Clear").add<Image>().color.a = 0.0f;
    add("Disabled").add<Image>().enabled = false;
    add("Empty").add<Text>();
    add("Words").add<Text>().setText("words");
    const RenderList& list = build();
    ASSERT_EQ(list.uiItems.size(), 2u);
    EXPECT_EQ(list.uiItems[0].kind, UiItem::Kind::Image);
    // Reference units to pixels: the 360-pixel-wide screen is a third of the reference.
    EXPECT_NEAR(list.uiItems[0].cornerRadius, 10.0f * engine_->ui().scaleFactor(), 1e-4f);
    EXPECT_EQ(list.uiItems[1].kind, UiItem::Kind::Text);
    // At a scale of one third, 64 becomes 21.33 and rounds to 21 whole pixels.
    EXPECT_EQ(list.uiItems[1].pixelSize,
              static_cast<int>(std::lround(64.0f * engine_->ui().scaleFactor())));
}

TEST_F(RenderListTest, TheGroundGridFollowsTheNeonOnUnscaledTime) {
    auto& grid = camera_->object().add<GroundGrid>();
    // Lifting 0.2 to the peak of 0.9 would take a factor of 4.5, so maxBoost stops it at 0.2 × 4 =
    // 0.8. A follow of 0.5 covers half the remaining way per 1/60 s.
    grid.idle = {0.2f, 0.2f, 0.2f, 1};
    grid.minPeak = 0.9f;
    grid.maxBoost = 4.0f;
    grid.follow = 0.5f;
    SceneObject& bar = mesh("Bar", MeshKind::Cube, Vec3(0), Vec3(1));
    Material& m = bar.get<MeshRenderer>()->material();
    m.shader = ShaderKind::Neon;
    // Red is already at the minimum peak of 0.9, so the grid heads for this colour without a
    // boost: red 0.9, green 0.
    m.color = {0.9f, 0.0f, 0.0f, 1};
    m.emission = {1, 1, 1};
    bar.setActive(false);

    // Nothing glows: the idle colour, brightened to the peak, at once on the first frame.
    EXPECT_NEAR(build().backdrop.grid.r, 0.8f, 1e-5f);  // 0.2 × at most 4
    bar.setActive(true);
    EXPECT_NEAR(build(0.0).backdrop.grid.r, 0.8f, 1e-5f) << "no time passed: it holds";
    EXPECT_NEAR(build(1.0 / 60).backdrop.grid.r, 0.85f, 1e-5f) << "half the way in 1/60 s";
    // Two steps' worth of time leaves 0.5² = 0.25 of the distance: 0.9 - 0.25 × 0.05 = 0.8875. One
    // long frame thus ends where two short ones would.
    EXPECT_NEAR(build(2.0 / 60).backdrop.grid.r, 0.8875f, 1e-5f) << "three quarters in 2/60 s";
    // Green heads for 0 from 0.8: 0.4 after the first 1/60 s, 0.1 after the next 2/60 s, 0.05 now.
    EXPECT_NEAR(build(1.0 / 60).backdrop.grid.g, 0.05f, 1e-5f) << "0.8 halved three times";
}

TEST_F(RenderListTest, ASteadyFrameBuildsTheListWithoutAllocating) {
    if (!alloccount::available()) GTEST_SKIP() << "allocations are not counted here";
    // The scene puts something in each pass and in the UI: opaque meshes, a contact shadow, a
    // glass cube, a sprite and a text, so an allocation on any of these paths is counted.
    mesh("Floor", MeshKind::Cube, Vec3(0, -1, 0), Vec3(10, 1, 10));
    ball(Vec3(0, 1, 0));
    mesh("Glass", MeshKind::Cube, Vec3(1, 0, 0), Vec3(1), 0.5f);
    scene().create("Sprite").add<SpriteRenderer>();
    SceneObject& canvas = scene().create("Canvas");
    canvas.add<Canvas>();
    scene().create("Label", &canvas).add<Text>().setText("12");
    // Two frames run before counting, so storage that grows on first use has reached its size.
    // Just renderList() stands between start() and stop(); what the rest of a frame allocates is
    // not measured.
    build();
    engine_->frame(1.0 / 60);
    alloccount::start();
    engine_->renderList();
    EXPECT_EQ(alloccount::stop(), 0);
}

}  // namespace
