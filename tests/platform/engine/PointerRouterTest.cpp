// Touch routing over the stack of layers: UI canvases and 3D layers share one front-to-back
// order; a 3D pick reaches the hit object's behaviours; menu colliders never meet the run's.

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PointerRouter.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LayerOrder.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;
constexpr double kFrame = 1.0 / 60.0;
// Collision layer shared by the 3D layers and the boxes of these tests; kMenuLayer + 1 serves as a
// layer that holds none of the boxes.
constexpr int kMenuLayer = 3;

/// Logs the pointer hooks of its object.
class Probe : public Behaviour {
public:
    // Keeps a reference to the fixture's log, so the hooks of several probes land in one list in
    // the order they were called.
    Probe(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void onPointerDown() override { log_.push_back(name_ + ":down"); }
    void onPointerUp() override { log_.push_back(name_ + ":up"); }
    void onPointerClick() override { log_.push_back(name_ + ":click"); }

private:
    Log& log_;
    std::string name_;
};

class PointerRouterTest : public ::testing::Test {
protected:
    PointerRouterTest() {
        // The camera at the origin looks along +z; the screen is the UI reference size.
        SceneObject& cam = engine_.scene().create("Camera");
        engine_.setMainCamera(&cam.add<Camera>());
    }

    SceneObject& layer3D(const char* name, int sortOrder, bool modal = false) {
        SceneObject& root = engine_.scene().create(name);
        auto& l = root.add<Layer3D>();
        l.sortOrder = sortOrder;
        l.modal = modal;
        // Must be the same layer that box() gives its colliders; change the two together.
        l.collisionLayer = kMenuLayer;
        return root;
    }
    /// A 2-unit box 10 units ahead of the camera, its centre at (x, 0): on screen around the
    /// centre for x = 0.
    SceneObject& box(const char* name, SceneObject& parent, float x = 0.0f) {
        SceneObject& o = engine_.scene().create(name, &parent);
        // Sets the world position, so the box ends up ahead of the camera wherever its parent
        // stands.
        o.setPosition(Vec3(x, 0.0f, 10.0f));
        o.setLocalScale(Vec3(2.0f));
        o.add<BoxCollider>().setLayer(kMenuLayer);
        o.add<Probe>(log_, name);
        return o;
    }
    Button& button(const char* name, int sortOrder) {
        SceneObject& root = engine_.scene().create(std::string(name) + "Canvas");
        root.add<Canvas>().sortOrder = sortOrder;
        Button& b = engine_.scene().create(name, &root).add<Button>();
        // Covers the whole canvas, so a tap at any point of the screen, such as (10,10), is over
        // the button.
        b.rect = RectTransform::fill();
        // The handler outlives this call, so it holds its own copy of the name.
        b.addListener([this, n = std::string(name)] { log_.push_back(n + ":click"); });
        return b;
    }
    // Press, optional move and release each get a frame of their own, so the router sees them as
    // separate steps. When both points are equal the move is left out and the tap takes two frames
    // instead of three.
    void tap(Vec2 at, Vec2 releaseAt) {
        engine_.input().touchDown(7, at);
        engine_.frame(kFrame);
        if (releaseAt != at) {
            engine_.input().touchMove(7, releaseAt);
            engine_.frame(kFrame);
        }
        engine_.input().touchUp(7);
        engine_.frame(kFrame);
    }
    void tap(Vec2 at) { tap(at, at); }
    // The camera looks straight along +z, so this point falls on a box placed at x = 0.
    Vec2 centre() const { return engine_.screenSize() * 0.5f; }

    Engine engine_;
    Log log_;
};

TEST_F(PointerRouterTest, APickReachesTheHitObjectsBehavioursDownUpThenClick) {
    SceneObject& menu = layer3D("Menu", 50);
    box("Panel", menu);
    engine_.launch();
    tap(centre());
    EXPECT_EQ(log_, (Log{"Panel:down", "Panel:up", "Panel:click"}));

    log_.clear();
    tap(centre(), {10.0f, 10.0f});  // dragged off before the release
    EXPECT_EQ(log_, (Log{"Panel:down", "Panel:up"}));

    log_.clear();
    tap({10.0f, 10.0f});  // nothing of the layer under the finger
    EXPECT_TRUE(log_.empty());
}

TEST_F(PointerRouterTest, TheFrontMostLayerUnderTheTouchTakesIt) {
    struct Case {
        const char* name;
        int menuOrder, uiOrder;
        bool modal;
        Log expected;
    };
    const Case cases[] = {
        {"3D in front of the UI", 50, 10, false, {"Panel:down", "Panel:up", "Panel:click"}},
        {"UI in front of the 3D layer", 10, 50, false, {"Button:click"}},
    };
    // One scene, re-ordered between the cases: the stack is read every frame.
    SceneObject& menu = layer3D("Menu", 0);
    box("Panel", menu);
    Button& b = button("Button", 0);
    engine_.launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The larger sortOrder is in front. With the menu at 50 and the canvas at 10 the panel
        // gets all three hooks and the button nothing; with the numbers swapped only the button
        // reports a click.
        menu.get<Layer3D>()->sortOrder = c.menuOrder;
        b.object().parent()->get<Canvas>()->sortOrder = c.uiOrder;
        // Drops the previous case's entries, since all cases share one log.
        log_.clear();
        tap(centre());
        EXPECT_EQ(log_, c.expected);
    }
}

TEST_F(PointerRouterTest, AModalLayerTakesEveryTouchAndTheUiBehindHearsNothing) {
    SceneObject& menu = layer3D("Menu", 50, true);
    box("Panel", menu);
    button("Button", 10);
    engine_.launch();
    tap({10.0f, 10.0f});  // a miss on the menu, over the button behind it
    EXPECT_TRUE(log_.empty());
    // An ended touch is still listed after the frame that handles its release, which lets the
    // owner be read here. The ASSERT guards the index on the next line.
    ASSERT_EQ(engine_.pointer().touches().size(), 1u) << "the ending touch";
    // No collider was hit, yet the modal layer owns the touch; that ownership is what keeps the
    // full-screen button behind it silent.
    EXPECT_EQ(engine_.pointer().touches()[0].owner, PointerOwner::Layer3D);
    EXPECT_TRUE(engine_.pointer().pointerOverLayer())
        << "the menu in front holds the touch, not the game";

    menu.setActive(false);  // closed: the button answers again
    engine_.frame(kFrame);
    // The same point as before, which now reaches the button because no modal layer stands in
    // front of it.
    tap({10.0f, 10.0f});
    EXPECT_EQ(log_, (Log{"Button:click"}));
}

TEST_F(PointerRouterTest, WorldTouchesAreLeftToTheGameAndLayerTouchesAreNot) {
    SceneObject& menu = layer3D("Menu", 50);
    box("Panel", menu);
    engine_.launch();
    engine_.input().touchDown(1, centre());
    engine_.frame(kFrame);
    EXPECT_TRUE(engine_.pointer().pointerOverLayer());
    engine_.input().touchUp(1);
    // The first frame handles the release and still lists the ended touch; the second drops it, so
    // the later check sees the new touch alone.
    engine_.frame(kFrame);
    engine_.frame(kFrame);
    // Misses the box, and the layer is not modal, so the touch falls through to the world.
    engine_.input().touchDown(2, {10.0f, 10.0f});
    engine_.frame(kFrame);
    EXPECT_FALSE(engine_.pointer().pointerOverLayer());
}

TEST_F(PointerRouterTest, TouchesAreHandedOnWithTheirOwnerAndTheirHalfOfTheScreen) {
    SceneObject& menu = layer3D("Menu", 50);
    box("Panel", menu);
    Button& b = button("Button", 10);
    b.rect = RectTransform::at({0.9f, 0.1f}, {0, 0}, {100, 100});  // bottom right
    engine_.launch();
    const Vec2 s = engine_.screenSize();
    struct Case {
        const char* what;
        Vec2 at;
        PointerOwner owner;
        ScreenSide side;
    };
    // One touch for each owner and side of interest. Screen y grows upwards, so 0.1 of the height
    // is near the bottom, where the button sits, and 0.9 is near the top, clear of both button and
    // panel.
    const Case cases[] = {
        {"world, left", {s.x * 0.1f, s.y * 0.9f}, PointerOwner::World, ScreenSide::Left},
        {"world, right", {s.x * 0.9f, s.y * 0.9f}, PointerOwner::World, ScreenSide::Right},
        {"the 3D panel, on the middle line", centre(), PointerOwner::Layer3D, ScreenSide::Left},
        {"the button", {s.x * 0.9f, s.y * 0.1f}, PointerOwner::Ui, ScreenSide::Right},
    };
    // All four touches begin before a single frame, with the case index as finger id, so
    // touches[i] can be matched to cases[i].
    for (size_t i = 0; i < std::size(cases); ++i) engine_.input().touchDown(int(i), cases[i].at);
    engine_.frame(kFrame);
    // A reference to the router's own list: the reads after the later frames see the touches as
    // those frames left them.
    const auto& touches = engine_.pointer().touches();
    ASSERT_EQ(touches.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(touches[i].fingerId, int(i));
        EXPECT_EQ(touches[i].phase, TouchPhase::Began);
        EXPECT_EQ(touches[i].owner, cases[i].owner);
        // A touch exactly on the middle line counts as left, as the panel's touch at half the
        // width shows.
        EXPECT_EQ(touches[i].side, cases[i].side);
        EXPECT_EQ(touches[i].overLayer, cases[i].owner != PointerOwner::World);
    }
    EXPECT_EQ(log_, (Log{"Panel:down"}));

    // The owner stays with the touch; the side follows the finger.
    engine_.input().touchMove(0, {s.x * 0.9f, s.y * 0.1f});  // the world touch onto the button
    engine_.input().touchMove(2, {s.x * 0.9f, s.y * 0.9f});  // the panel's touch to the right
    engine_.frame(kFrame);
    // Ownership was settled at the press, so the touch stays the world's although it is now over
    // the button; only side and overLayer follow the finger.
    EXPECT_EQ(touches[0].owner, PointerOwner::World);
    EXPECT_EQ(touches[0].side, ScreenSide::Right);
    EXPECT_TRUE(touches[0].overLayer) << "a UI element is under it now";
    EXPECT_EQ(touches[2].owner, PointerOwner::Layer3D);
    EXPECT_EQ(touches[2].side, ScreenSide::Right);
    // Finger 0 is also lifted over the button, but the world owns that touch, so the single click
    // logged comes from finger 3, which began there.
    for (int i = 0; i < 4; ++i) engine_.input().touchUp(i);
    engine_.frame(kFrame);
    // The panel's touch was lifted away from it (no click), the button's on it.
    EXPECT_EQ(log_, (Log{"Panel:down", "Panel:up", "Button:click"}));
    // Ended touches stay listed for the frame of their release and are gone one frame later.
    engine_.frame(kFrame);
    EXPECT_TRUE(engine_.pointer().touches().empty());
}

TEST_F(PointerRouterTest, TwoClicksOfOnePointerWithinAFrameAreTwoClicks) {
    button("Button", 10);
    engine_.launch();
    // Queues down, up, down, up for the same finger with no frame in between, so neither press may
    // overwrite the other.
    for (int i = 0; i < 2; ++i) {
        engine_.input().touchDown(0, centre());
        engine_.input().touchUp(0);
    }
    engine_.frame(kFrame);
    EXPECT_TRUE(log_.empty()) << "a click comes on release";
    // The first frame logs no click, though both releases were already queued; the second brings
    // both.
    engine_.frame(kFrame);
    EXPECT_EQ(log_, (Log{"Button:click", "Button:click"}));
}

TEST_F(PointerRouterTest, AHiddenLayerIsNeitherPickedNorOrdered) {
    SceneObject& menu = layer3D("Menu", 50);
    box("Panel", menu);
    menu.setActive(false);
    engine_.launch();
    tap(centre());
    EXPECT_TRUE(log_.empty());
    std::vector<LayerEntry> layers;
    // Runs the collector directly, to show that the hidden layer is missing from the order itself
    // and not merely passed over when picking.
    LayerCollector().collect(engine_.scene(), layers);
    EXPECT_TRUE(layers.empty());
}

TEST_F(PointerRouterTest, MenuCollidersNeverMeetBodiesOfAnotherCollisionLayer) {
    engine_.physics().setGravity(Vec3(0.0f, -10.0f, 0.0f));
    SceneObject& menu = layer3D("Menu", 50);
    SceneObject& panel = box("Panel", menu);
    // Moves the box from in front of the camera into the ball's path. Being 2 units high, it
    // reaches from y = -1 to y = 1, right below the ball's start at y = 3.
    panel.setPosition(Vec3(0.0f, 0.0f, 0.0f));
    SceneObject& ball = engine_.scene().create("Ball");
    ball.setPosition(Vec3(0.0f, 3.0f, 0.0f));
    ball.add<SphereCollider>();
    ball.add<Rigidbody>();
    engine_.launch();
    // 90 frames make 1.5 seconds, in which free fall covers about 0.5 * 10 * 1.5 * 1.5 = 11.25
    // units and takes the ball to roughly y = -8. A ball stopped by the box would still be above y
    // = 1.
    for (int i = 0; i < 90; ++i) engine_.frame(kFrame);
    EXPECT_LT(ball.position().y, -1.0f) << "the ball fell through the menu's box";

    RaycastHit hit;
    // The ray starts at z = -5 and would meet the box's near face at z = -1, well within its
    // length of 20, so only the layer filter can make it miss.
    EXPECT_FALSE(
        engine_.physics().raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 20.0f, hit, kMenuLayer + 1));
    // The same ray on the box's own layer. An ASSERT, because hit is read on the next line and
    // means nothing after a miss.
    ASSERT_TRUE(engine_.physics().raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 20.0f, hit, kMenuLayer));
    EXPECT_EQ(hit.object, &panel);
}

TEST_F(PointerRouterTest, UiLayoutScalesAnElementAboutItsPivotAndEverythingUnderIt) {
    SceneObject& root = engine_.scene().create("Canvas");
    root.add<Canvas>();
    SceneObject& buttonObj = engine_.scene().create("Button", &root);
    auto& b = buttonObj.add<Button>();
    b.rect = RectTransform::at({0.5f, 0.5f}, {0, 0}, {200, 100});
    auto& icon = engine_.scene().create("Icon", &buttonObj).add<Image>();
    icon.rect = RectTransform::at({0.5f, 0.5f}, {0, 0}, {50, 50});
    engine_.launch();
    // Taken as a copy before the scale changes, so it can be compared with the layout of a later
    // frame.
    const Rect rest = b.screenRect();
    buttonObj.setLocalScale(Vec3(1.5f, 1.5f, 1.0f));
    engine_.frame(kFrame);
    const Rect grown = b.screenRect();
    // Size grows by the factor 1.5 on both axes while the centre stays put, since the pivot of
    // this element is its centre.
    EXPECT_NEAR(grown.width, rest.width * 1.5f, 1e-3f);
    EXPECT_NEAR(grown.height, rest.height * 1.5f, 1e-3f);
    EXPECT_NEAR(grown.center().x, rest.center().x, 1e-3f);
    EXPECT_NEAR(grown.center().y, rest.center().y, 1e-3f);
    EXPECT_NEAR(icon.screenRect().width, 50.0f * 1.5f, 1e-3f);
    // The icon's own scale was not touched; the 1.5 comes from the button above it and turns its
    // width of 50 into 75.
    EXPECT_FLOAT_EQ(icon.layoutScale(), 1.5f);
}

}  // namespace
}  // namespace engine
