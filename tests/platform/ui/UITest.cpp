// Screen-space UI: rect layout, draw order, hit testing and pointer events driven by touches.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PointerRouter.h"
#include "platform/input/Input.h"
#include "platform/ui/UI.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Allows a thousandth of a pixel for float rounding in the scaled layouts.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// Each test builds its layers in a fresh engine, whose screen is 1080 x 1920 unless the test
// changes it. Positions are in pixels from the bottom left with y pointing up, so {540, 960} is
// the middle of the screen. Handlers write to one shared log, which lets a test check the order of
// events across several buttons.
class UITest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    SceneObject& layer(const char* name, int sortOrder = 0) {
        SceneObject& o = engine_.scene().create(name);
        o.add<Canvas>().sortOrder = sortOrder;
        return o;
    }
    template <class T = Image>
    T& element(const char* name, SceneObject& parent, RectTransform rect, bool target = true) {
        // The object is created under `parent` after its earlier children, so the order of these
        // calls decides which sibling is drawn in front. With `target` false the element is drawn
        // but takes no hits.
        T& e = engine_.scene().create(name, &parent).add<T>();
        e.rect = rect;
        e.raycastTarget = target;
        return e;
    }
    /// A button that logs "<name>:click" and, through a dispatcher, its pointer events.
    Button& button(const char* name, SceneObject& parent, RectTransform rect) {
        Button& b = element<Button>(name, parent, rect);
        b.addListener([this, n = std::string(name)] { log_.push_back(n + ":click"); });
        // The dispatcher sits on the same object as the button, so one touch reaches both and the
        // log shows how pointer events and clicks interleave.
        auto& d = b.object().add<PointerEventDispatcher>();
        const std::string n = name;
        d.add(engine::PointerEventKind::Down, [this, n] { log_.push_back(n + ":down"); });
        d.add(engine::PointerEventKind::Up, [this, n] { log_.push_back(n + ":up"); });
        d.add(engine::PointerEventKind::Exit, [this, n] { log_.push_back(n + ":exit"); });
        return b;
    }
    void layout() { engine_.ui().layout(engine_.scene(), engine_.screenSize()); }

    // Each touch helper queues one change and runs one frame, so every change is handled in a
    // frame of its own. Tests that need two changes in the same frame call input() themselves.
    void down(int finger, Vec2 p) {
        engine_.input().touchDown(finger, p);
        engine_.frame(kFrame);
    }
    void move(int finger, Vec2 p) {
        engine_.input().touchMove(finger, p);
        engine_.frame(kFrame);
    }
    void up(int finger) {
        engine_.input().touchUp(finger);
        engine_.frame(kFrame);
    }
    // Takes two frames and leaves the ended touch in place until the next frame.
    void tap(Vec2 p) {
        down(0, p);
        up(0);
    }

    Engine engine_;
    Log log_;
};

// --- layout ---

TEST_F(UITest, ScaleFactorFitsTheReferenceRectInTheScreen) {
    struct Case {
        Vec2 screen;
        float scale;
    };
    // The scale is the smaller of width / 1080 and height / 1920. For 1920 x 1080 that is
    // min(1.78, 0.5625) = 0.5625, and for 1440 x 1920 it is min(1.33, 1) = 1, so the reference
    // rect always fits whole.
    const Case cases[] = {
        {{1080, 1920}, 1.0f}, {{540, 960}, 0.5f},   {{1920, 1080}, 0.5625f},
        {{2160, 3840}, 2.0f}, {{1080, 2400}, 1.0f}, {{1440, 1920}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        engine_.ui().layout(engine_.scene(), c.screen);
        EXPECT_NEAR(engine_.ui().scaleFactor(), c.scale, 1e-5f);
    }
}

TEST_F(UITest, RectsAreAnchoredAndStretchedInTheirParent) {
    SceneObject& root = layer("layer");
    RectTransform topLeft = RectTransform::at({0, 1}, {40, -60}, {300, 120});
    topLeft.pivot = {0, 1};
    RectTransform inset = RectTransform::fill();
    inset.sizeDelta = {-100, -200};
    // Stretched across the width: 1080 - 40 = 1040 wide. The pivot lies in the middle of the
    // bottom edge, at (540, 30), which puts the left edge at 540 - 520 = 20.
    RectTransform bottomBar;
    bottomBar.anchorMin = {0, 0};
    bottomBar.anchorMax = {1, 0};
    bottomBar.pivot = {0.5f, 0};
    bottomBar.anchoredPosition = {0, 30};
    bottomBar.sizeDelta = {-40, 150};
    // The anchors span 1080 x 960, so the size is 1040 x 940, and the corner pivot puts the rect's
    // bottom left exactly at the offset (20, 10).
    RectTransform lowerHalf;  // stretched with its pivot in a corner
    lowerHalf.anchorMin = {0, 0};
    lowerHalf.anchorMax = {1, 0.5f};
    lowerHalf.pivot = {0, 0};
    lowerHalf.anchoredPosition = {20, 10};
    lowerHalf.sizeDelta = {-40, -20};
    // Hangs from its parent's top right corner. The panel ends at (740, 1160), so the badge starts
    // at (640, 1110).
    RectTransform corner = RectTransform::at({1, 1}, {0, 0}, {100, 50});
    corner.pivot = {1, 1};

    auto& centred = element("centred", root, RectTransform::at({0.5f, 0.5f}, {0, 0}, {200, 100}));
    auto& tl = element("topLeft", root, topLeft);
    auto& in = element("inset", root, inset);
    auto& bar = element("bottomBar", root, bottomBar);
    auto& half = element("lowerHalf", root, lowerHalf);
    auto& panel = element("panel", root, RectTransform::at({0.5f, 0.5f}, {0, 0}, {400, 400}));
    auto& badge = element("badge", panel.object(), corner);
    // A plain object in between passes the panel's rect through.
    SceneObject& group = engine_.scene().create("group", &panel.object());
    // Its parent has no rect of its own, so the expected rect is the panel's.
    auto& cover = element("cover", group, RectTransform::fill());

    struct Case {
        Vec2 screen;
        Rect centred, topLeft, inset, bottomBar, lowerHalf, panel, badge;
    };
    // Anchors work on real screen pixels, while offsets and size deltas are multiplied by the
    // scale factor. At 1920 x 1080 the inset is therefore 1920 - 100 * 0.5625 = 1863.75 wide, and
    // the centred element starts at 960 - 112.5 / 2 = 903.75.
    const Case cases[] = {
        {{1080, 1920},
         {440, 910, 200, 100},
         {40, 1740, 300, 120},
         {50, 100, 980, 1720},
         {20, 30, 1040, 150},
         {20, 10, 1040, 940},
         {340, 760, 400, 400},
         {640, 1110, 100, 50}},
        {{540, 960},
         {220, 455, 100, 50},
         {20, 870, 150, 60},
         {25, 50, 490, 860},
         {10, 15, 520, 75},
         {10, 5, 520, 470},
         {170, 380, 200, 200},
         {320, 555, 50, 25}},
        {{1920, 1080},  // scale 0.5625: anchors still reach the screen's edges
         {903.75f, 511.875f, 112.5f, 56.25f},
         {22.5f, 978.75f, 168.75f, 67.5f},
         {28.125f, 56.25f, 1863.75f, 967.5f},
         {11.25f, 16.875f, 1897.5f, 84.375f},
         {11.25f, 5.625f, 1897.5f, 528.75f},
         {847.5f, 427.5f, 225, 225},
         {1016.25f, 624.375f, 56.25f, 28.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        engine_.ui().layout(engine_.scene(), c.screen);
        expectRect(centred.screenRect(), c.centred);
        expectRect(tl.screenRect(), c.topLeft);
        expectRect(in.screenRect(), c.inset);
        expectRect(bar.screenRect(), c.bottomBar);
        expectRect(half.screenRect(), c.lowerHalf);
        expectRect(panel.screenRect(), c.panel);
        expectRect(badge.screenRect(), c.badge);
        expectRect(cover.screenRect(), c.panel);
    }
}

TEST_F(UITest, ElementOnTheCanvasObjectIsPlacedOnTheWholeScreen) {
    SceneObject& root = layer("layer");
    auto& backdrop = root.add<Image>();
    backdrop.rect = RectTransform::fill();
    auto& child = element("child", root, RectTransform::at({0, 0}, {50, 50}, {100, 100}));
    engine_.ui().layout(engine_.scene(), {540, 960});
    expectRect(backdrop.screenRect(), {0, 0, 540, 960});
    // The scale is 0.5 here, so the child is 50 x 50 with its centre at (25, 25), which brings its
    // corner to the screen's.
    expectRect(child.screenRect(), {0, 0, 50, 50});
}

TEST_F(UITest, DrawListIsBackToFrontBySortOrderThenTree) {
    // Created first but drawn last, so creation order cannot pass for sort order.
    SceneObject& top = layer("top", 5);
    SceneObject& base = layer("base", 0);
    SceneObject& overlay = layer("overlay", 0);  // same order as base: stays after it
    // Has the highest sort order of all, so if hidden layers were listed its element would come
    // last and show up in the comparison.
    SceneObject& hidden = layer("hidden", 9);
    hidden.setActive(false);

    const RectTransform r = RectTransform::fill();
    auto& topA = element("topA", top, r);
    auto& baseA = element("baseA", base, r);
    auto& baseA1 = element("baseA1", baseA.object(), r);
    auto& baseB = element("baseB", base, r);
    auto& overlayA = element("overlayA", overlay, r);
    auto& hiddenChild = element("baseHiddenChild", baseB.object(), r);
    hiddenChild.object().setActive(false);
    element("hiddenA", hidden, r);

    layout();
    // A parent comes before its children, and a whole subtree before the next sibling: baseA,
    // baseA1, then baseB.
    const std::vector<UIElement*> expected = {&baseA, &baseA1, &baseB, &overlayA, &topA};
    EXPECT_EQ(engine_.ui().drawList(), expected);

    // A plain field write, with nothing told to the UI; the next layout has to read it afresh. The
    // front of the list is what is drawn first, at the very back.
    top.get<Canvas>()->sortOrder = -1;
    layout();
    EXPECT_EQ(engine_.ui().drawList().front(), &topA);
}

TEST_F(UITest, LaidOutTreesFollowEveryChangeToTheScene) {
    // The trees under the canvases are kept between layouts: each change below must still
    // show in the next layout, whether it changes the scene's structure or not.
    SceneObject& base = layer("base", 0);
    // Has no canvas until a later step gives it one, so the first layout does not include it.
    SceneObject& later = engine_.scene().create("later");
    const RectTransform full = RectTransform::fill();
    auto& panel = element("panel", base, RectTransform::at({0.5f, 0.5f}, {0, 0}, {200, 100}));
    auto& label = element("label", panel.object(), full);
    layout();
    ASSERT_EQ(engine_.ui().drawList(), (std::vector<UIElement*>{&panel, &label}));

    struct Step {
        std::string what;
        std::function<void()> change;
        std::function<void()> check;
    };
    // Filled in by steps while the list runs. The closures capture these pointers by reference,
    // because they are still null when the list is built.
    Image* extra = nullptr;
    Image* late = nullptr;
    // The steps share one scene and each builds on those before it, so their order matters and
    // none can be dropped or moved alone. Every change is followed by one layout and then its
    // check.
    const std::vector<Step> steps = {
        {"an object created under a canvas", [&] { extra = &element("extra", base, full); },
         [&] { EXPECT_EQ(engine_.ui().drawList().back(), extra); }},
        {"a moved rect",
         [&] {
             // The label fills the panel, so moving the panel must move the label's rect too: its
             // left edge goes from 440 to 540.
             panel.rect.anchoredPosition = {100, 0};
         },
         [&] { EXPECT_NEAR(label.screenRect().x, 540 - 100 + 100, 1e-3f); }},
        {"a hidden object", [&] { panel.object().setActive(false); },
         [&] { EXPECT_EQ(engine_.ui().drawList(), (std::vector<UIElement*>{extra})); }},
        {"an object shown again", [&] { panel.object().setActive(true); },
         [&] { EXPECT_EQ(engine_.ui().drawList().size(), 3u); }},
        {"a child moved to another parent", [&] { label.object().setParent(&extra->object()); },
         [&] {
             // Under its new parent the label is drawn after `extra` and takes its size from it,
             // so both the order and the rect have to be worked out again.
             EXPECT_EQ(engine_.ui().drawList(), (std::vector<UIElement*>{&panel, extra, &label}));
             expectRect(label.screenRect(), extra->screenRect());
         }},
        {"a component added to an object of a tree", [&] { late = &base.add<Image>(); },
         [&] { EXPECT_EQ(engine_.ui().drawList().front(), late); }},
        {"a canvas added to another object",
         [&] {
             // Sort order 3 puts this canvas after the base layer, so its child becomes the last
             // entry of the draw list.
             later.add<Canvas>().sortOrder = 3;
             element("laterChild", later, full);
         },
         [&] { EXPECT_EQ(engine_.ui().drawList().back()->object().name(), "laterChild"); }},
        {"a canvas moved under another one: no longer a root of its own",
         [&] { later.setParent(&base); },
         [&] { EXPECT_EQ(engine_.ui().canvasSpans().size(), 1u); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        layout();
        step.check();
    }
}

// --- hit testing ---

TEST_F(UITest, HitPicksTheFrontMostRaycastTarget) {
    SceneObject& back = layer("back", 0);
    SceneObject& front = layer("front", 1);
    // Covers 240..840 x 660..1260, and the inner element 440..640 x 860..1060. The popup takes
    // 0..300 in both directions and does not touch either of them.
    auto& wide = element("wide", back, RectTransform::at({0.5f, 0.5f}, {0, 0}, {600, 600}));
    auto& inner =
        element("inner", wide.object(), RectTransform::at({0.5f, 0.5f}, {0, 0}, {200, 200}));
    // Lies over the whole inner element but is no raycast target, so hits in the middle go to the
    // element beneath it.
    auto& label = element<Text>("label", inner.object(), RectTransform::fill(), false);
    auto& popup = element("popup", front, RectTransform::at({0, 0}, {150, 150}, {300, 300}));
    layout();

    struct Case {
        const char* what;
        Vec2 point;
        UIElement* expected;
    };
    const Case cases[] = {
        {"child in front of its parent", {540, 960}, &inner},
        {"parent outside the child", {540 + 250, 960}, &wide},
        {"higher sort order in front", {100, 100}, &popup},
        {"edge counts as inside", {300, 300}, &popup},
        {"nothing there", {1000, 1800}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine_.ui().hit(c.point), c.expected);
    }

    // Both changes below must show in hit() without another layout, so the target flag and the
    // active state are read when the hit is tested.
    label.raycastTarget = true;
    EXPECT_EQ(engine_.ui().hit({540, 960}), &label) << "a text in front becomes the hit";
    popup.object().setActive(false);
    EXPECT_EQ(engine_.ui().hit({100, 100}), nullptr) << "a hidden element is not hit";
}

TEST_F(UITest, InactiveLayerIsNotHitAndLetsTapsThroughToTheLayerBehind) {
    SceneObject& screen = layer("screen", 0);
    SceneObject& dialog = layer("dialog", 1);
    button("under", screen, RectTransform::fill());
    button("ok", dialog, RectTransform::fill());
    engine_.launch();

    tap({540, 960});
    EXPECT_EQ(log_, (Log{"ok:down", "ok:up", "ok:click"}));

    log_.clear();
    // Hidden between frames, after the last frame laid it out. The next press must pass it by all
    // the same and reach the layer behind.
    dialog.setActive(false);
    tap({540, 960});
    EXPECT_EQ(log_, (Log{"under:down", "under:up", "under:click"}));
}

// --- pointer events ---

TEST_F(UITest, PressSequencesDecideTheClick) {
    struct Step {
        // `at` has no meaning for Up and Cancel, which name only the finger.
        enum Kind { Down, Move, Up, Cancel } kind;
        Vec2 at{0, 0};
    };
    // Button a covers 100..500 and b 600..1000 across, both 760..1160 high, so `offAll` lies below
    // the two of them.
    const Vec2 onA{300, 960}, onB{800, 960}, offAll{540, 100};
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Log events;
    };
    // The button that took the press keeps it until the touch ends: it gets the up event wherever
    // the finger is released, and no other button hears of the touch. A click also needs the
    // release to be on that button. Leaving logs an exit, but coming back logs no second down. A
    // cancel ends the press with up and exit and no click, and a press that began on nothing stays
    // with nothing.
    const Case cases[] = {
        {"tap", {{Step::Down, onA}, {Step::Up}}, {"a:down", "a:up", "a:click"}},
        {"moved within the button",
         {{Step::Down, onA}, {Step::Move, onA + Vec2(20, 30)}, {Step::Up}},
         {"a:down", "a:up", "a:click"}},
        {"dragged off and released",
         {{Step::Down, onA}, {Step::Move, offAll}, {Step::Up}},
         {"a:down", "a:exit", "a:up"}},
        {"dragged off and back",
         {{Step::Down, onA}, {Step::Move, offAll}, {Step::Move, onA}, {Step::Up}},
         {"a:down", "a:exit", "a:up", "a:click"}},
        {"down on one, up on the other",
         {{Step::Down, onA}, {Step::Move, onB}, {Step::Up}},
         {"a:down", "a:exit", "a:up"}},
        {"canceled", {{Step::Down, onA}, {Step::Cancel}}, {"a:down", "a:up", "a:exit"}},
        {"down on nothing, released on a button",
         {{Step::Down, offAll}, {Step::Move, onA}, {Step::Up}},
         {}},
    };
    SceneObject& root = layer("layer");
    button("a", root, RectTransform::at({0, 0.5f}, {300, 0}, {400, 400}));
    button("b", root, RectTransform::at({1, 0.5f}, {-280, 0}, {400, 400}));
    engine_.launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buttons and the engine are shared by all cases; only the log starts empty.
        log_.clear();
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Down:
                    engine_.input().touchDown(0, s.at);
                    break;
                case Step::Move:
                    engine_.input().touchMove(0, s.at);
                    break;
                case Step::Up:
                    engine_.input().touchUp(0);
                    break;
                case Step::Cancel:
                    engine_.input().touchCancel(0);
                    break;
            }
            engine_.frame(kFrame);
        }
        engine_.frame(kFrame);  // the ended touch goes away
        EXPECT_EQ(log_, c.events);
    }
}

TEST_F(UITest, ButtonPressedLookFollowsThePointer) {
    SceneObject& root = layer("layer");
    Button& b = button("b", root, RectTransform::at({0.5f, 0.5f}, {0, 0}, {400, 400}));
    engine_.launch();
    const Vec2 on{540, 960}, off{540, 100};

    EXPECT_FALSE(b.pressed());
    down(0, on);
    EXPECT_TRUE(b.pressed());
    move(0, off);
    EXPECT_FALSE(b.pressed());
    // Coming back with the finger still held restores the look without a new press.
    move(0, on);
    EXPECT_TRUE(b.pressed());
    up(0);
    EXPECT_FALSE(b.pressed());
}

TEST_F(UITest, NonInteractableButtonDoesNotClickButStillBlocks) {
    SceneObject& back = layer("back", 0);
    SceneObject& front = layer("front", 1);
    button("behind", back, RectTransform::fill());
    Button& b = button("b", front, RectTransform::fill());
    // The button still takes part in hit testing, so its dispatcher logs down and up and the layer
    // behind stays silent. Only the pressed look and the click are switched off.
    b.interactable = false;
    engine_.launch();

    down(0, {540, 960});
    EXPECT_FALSE(b.pressed());
    up(0);
    EXPECT_EQ(log_, (Log{"b:down", "b:up"}));
}

TEST_F(UITest, ListenersRunInOrderAndClickCanBeCalledDirectly) {
    SceneObject& root = layer("layer");
    // Made without the dispatcher of button(), so the log holds nothing but the listeners' own
    // entries.
    Button& b = element<Button>("b", root, RectTransform::fill());
    for (int i = 0; i < 3; ++i) b.addListener([this, i] { log_.push_back(std::to_string(i)); });
    // A listener added while clicking runs from the next click on.
    b.addListener([this, &b] { b.addListener([this] { log_.push_back("late"); }); });
    b.click();
    EXPECT_EQ(log_, (Log{"0", "1", "2"}));
    log_.clear();
    // Each click adds one more "late" listener, so this one runs the first and adds a second; a
    // third click would log "late" twice.
    b.click();
    EXPECT_EQ(log_, (Log{"0", "1", "2", "late"}));
}

TEST_F(UITest, PressOnAChildWithoutHandlersGoesToTheButtonItSitsOn) {
    SceneObject& root = layer("layer");
    Button& b = button("b", root, RectTransform::at({0.5f, 0.5f}, {0, 0}, {400, 400}));
    // An image that takes hits, covering 490..590 x 910..1010, so the tap lands on it and not on
    // the button. It has no handlers, and the events pass up to its parent.
    element("icon", b.object(), RectTransform::at({0.5f, 0.5f}, {0, 0}, {100, 100}));
    engine_.launch();
    tap({540, 960});
    EXPECT_EQ(log_, (Log{"b:down", "b:up", "b:click"}));
}

TEST_F(UITest, TwoFingersPressTwoButtonsAtOnce) {
    SceneObject& root = layer("layer");
    button("left", root, RectTransform::at({0.25f, 0.5f}, {0, 0}, {300, 300}));
    button("right", root, RectTransform::at({0.75f, 0.5f}, {0, 0}, {300, 300}));
    engine_.launch();
    // Both touches start in one frame and are handled in finger order. Each finger keeps its own
    // pressed button, so releasing finger 1 clicks the right one and leaves the left one held.
    engine_.input().touchDown(0, {270, 960});
    engine_.input().touchDown(1, {810, 960});
    engine_.frame(kFrame);
    engine_.input().touchUp(1);
    engine_.frame(kFrame);
    engine_.input().touchUp(0);
    engine_.frame(kFrame);
    EXPECT_EQ(log_,
              (Log{"left:down", "right:down", "right:up", "right:click", "left:up", "left:click"}));
}

TEST_F(UITest, ClickHandlerThatHidesItsLayerDoesNotLeakTheTapToTheLayerBehind) {
    SceneObject& screen = layer("screen", 0);
    SceneObject& dialog = layer("dialog", 1);
    button("under", screen, RectTransform::fill());
    Button& close = button("close", dialog, RectTransform::fill());
    // Hides the layer from inside the click, in the very frame in which the touch ends.
    close.addListener([&dialog] { dialog.setActive(false); });
    engine_.launch();
    tap({540, 960});
    // One more frame lets the ended touch go away, the last point at which it could still reach
    // the layer behind.
    engine_.frame(kFrame);
    EXPECT_EQ(log_, (Log{"close:down", "close:up", "close:click"}));
}

TEST_F(UITest, ClicksUseTheCurrentScreenSize) {
    SceneObject& root = layer("layer");
    button("corner", root, RectTransform::at({1, 1}, {-100, -100}, {200, 200}));
    engine_.launch();
    // No frame runs between the resize and the press. At the old size the button covered 880..1080
    // x 1720..1920, so the tap below would miss it if the old rects were used.
    engine_.setScreenSize({540, 960});
    tap({490, 910});  // the corner button shrank with the screen: 440..540 × 860..960
    EXPECT_EQ(log_, (Log{"corner:down", "corner:up", "corner:click"}));
    log_.clear();
    tap({400, 800});
    EXPECT_TRUE(log_.empty());
}

TEST_F(UITest, PointerOverLayerFollowsTouchZero) {
    SceneObject& root = layer("layer");
    // Covers 140..940 x 1520..1920 at the top of the screen; the decoration has the same size at
    // the bottom edge.
    element("panel", root, RectTransform::at({0.5f, 1}, {0, -200}, {800, 400}));
    element("decor", root, RectTransform::at({0.5f, 0}, {0, 200}, {800, 400}), false);
    engine_.launch();
    const Vec2 onPanel{540, 1800}, onDecor{540, 200}, empty{540, 960};

    engine_.frame(kFrame);
    EXPECT_FALSE(engine_.pointer().pointerOverLayer()) << "no touch at all";

    struct Case {
        const char* what;
        Vec2 at;
        bool over;
    };
    const Case cases[] = {
        {"over a raycast target", onPanel, true},
        {"over an image that takes no hits", onDecor, false},
        {"over the game", empty, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        down(0, c.at);
        EXPECT_EQ(engine_.pointer().pointerOverLayer(), c.over);
        up(0);
        EXPECT_EQ(engine_.pointer().pointerOverLayer(), c.over) << "the ending touch still counts";
        engine_.frame(kFrame);
        EXPECT_FALSE(engine_.pointer().pointerOverLayer()) << "no touch this frame";
    }

    // Only touch 0 decides: a second finger on the panel does not put the first one over a layer.
    down(0, empty);
    // Touch 0 means the first touch in the list, not the finger with number 0. Once finger 0 has
    // gone, finger 1 moves up into its place.
    down(1, onPanel);
    EXPECT_FALSE(engine_.pointer().pointerOverLayer());
    up(0);
    engine_.frame(kFrame);
    EXPECT_TRUE(engine_.pointer().pointerOverLayer()) << "the remaining finger is now touch 0";
}

TEST_F(UITest, PointerOverLayerIgnoresHiddenLayers) {
    SceneObject& root = layer("layer");
    element("panel", root, RectTransform::fill());
    root.setActive(false);
    engine_.launch();
    // The finger stays down for the rest of the test, so the later result comes from testing a
    // held touch again, not from a new press.
    down(0, {540, 960});
    EXPECT_FALSE(engine_.pointer().pointerOverLayer());
    root.setActive(true);
    // Touches are hit-tested against what the last frame laid out (what the player saw):
    // shown between frames, the layer takes the held pointer from the frame after next.
    engine_.frame(kFrame);
    engine_.frame(kFrame);
    EXPECT_TRUE(engine_.pointer().pointerOverLayer());
}

}  // namespace
}  // namespace engine
