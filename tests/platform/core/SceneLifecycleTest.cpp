// Behaviour lifecycle and frame order of the engine context.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

/// Appends "<object>:<hook>" to a log owned by the test.
class Recorder : public Behaviour {
public:
    // The log is borrowed and has to be alive whenever a hook or note() runs.
    explicit Recorder(Log& log) : log_(log) {}
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onTriggerEnter(SceneObject&) override { note("trigger"); }

    // Public so that a test can also call it from outside the engine's hooks. The name is read at
    // the moment of the call, so an object named "a" gives "a:start".
    void note(const char* what) { log_.push_back(object().name() + ":" + what); }

private:
    // A reference rather than a copy: all recorders of a test append to one sequence, and that is
    // what makes the order between different objects comparable.
    Log& log_;
};

/// Adds a Recorder to its own object in each hook, so the object's component list grows (and
/// moves) while the scene walks it.
class Grower : public Behaviour {
public:
    explicit Grower(Log& log) : log_(log) {}
    void awake() override { grow(); }
    void update() override { grow(); }

private:
    void grow() {
        for (int i = 0; i < 8; ++i) object().add<Recorder>(log_);
    }
    Log& log_;
};

class SceneLifecycleTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 0.125;  // exact in binary, so scaled time sums exactly

    // Use this before launch(). The recorder is added while the object is still active and only
    // then is `active` applied, so on a running engine even an object asked for as inactive would
    // log its awake first.
    SceneObject& make(const char* name, SceneObject* parent = nullptr, bool active = true) {
        SceneObject& o = engine_.scene().create(name, parent);
        o.add<Recorder>(log_);
        o.setActive(active);
        return o;
    }
    /// Entries of the log from `from` on.
    Log since(size_t from) const { return Log(log_.begin() + static_cast<long>(from), log_.end()); }

    Engine engine_;
    Log log_;
};

TEST_F(SceneLifecycleTest, LaunchAwakesActiveObjectsInSceneOrderOnly) {
    SceneObject& a = make("a");
    SceneObject& hidden = make("hidden", nullptr, false);
    // Its own active flag stays on. It is missing from the expected log only because its parent is
    // inactive, so waking depends on the whole chain of parents.
    make("underHidden", &hidden);
    make("b", &a);  // a child created later still wakes in creation order
    make("c");
    EXPECT_TRUE(log_.empty()) << "nothing wakes before launch";

    engine_.launch();
    EXPECT_EQ(log_, (Log{"a:awake", "b:awake", "c:awake"}));
    EXPECT_FALSE(hidden.get<Recorder>()->isAwake());
}

TEST_F(SceneLifecycleTest, HooksThatAddComponentsToTheirOwnObjectAreSafe) {
    SceneObject& o = engine_.scene().create("grows");
    o.add<Grower>(log_);
    engine_.launch();
    engine_.frame(kFrame);
    engine_.frame(kFrame);
    // Every Recorder added along the way woke (at once, on a live object), and the ones there
    // before a frame's walk started and updated in it.
    size_t recorders = o.components().size() - 1;
    EXPECT_EQ(recorders, 24u);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "grows:awake"), 24);
    EXPECT_GE(std::count(log_.begin(), log_.end(), "grows:update"), 8);
}

TEST_F(SceneLifecycleTest, FirstFrameStartsEveryAwokenBehaviourBeforeAnyUpdate) {
    make("a");
    make("b");
    engine_.launch();
    // The two awake entries are already in the log; the mark leaves them out of the comparisons
    // below.
    const size_t mark = log_.size();
    engine_.frame(kFrame);
    // Starts and updates are two separate passes. Were each behaviour started and updated in turn,
    // the log would read a:start, a:update, b:start, b:update.
    EXPECT_EQ(since(mark), (Log{"a:start", "b:start", "a:update", "b:update"}));
    engine_.frame(kFrame);
    // Four entries from the first frame plus two updates from the second make six; a repeated
    // start would give more.
    EXPECT_EQ(since(mark).size(), 6u);
    EXPECT_EQ(log_.back(), "b:update") << "start runs once";
}

TEST_F(SceneLifecycleTest, ObjectInactiveAtLaunchWakesWhenFirstActivated) {
    make("a");
    SceneObject& late = make("late", nullptr, false);
    SceneObject& child = make("lateChild", &late);
    engine_.launch();
    // Frames that pass while the object is inactive must not wake it, however many there are.
    engine_.frame(kFrame);
    engine_.frame(kFrame);
    EXPECT_FALSE(late.get<Recorder>()->isAwake());

    size_t mark = log_.size();
    late.setActive(true);
    // No frame runs between the mark and this check, so both entries come from within setActive().
    // The child wakes too, because its own flag was on and only its parent held it back.
    EXPECT_EQ(since(mark), (Log{"late:awake", "lateChild:awake"})) << "awake is immediate";
    EXPECT_FALSE(child.get<Recorder>()->isStarted());

    mark = log_.size();
    engine_.frame(kFrame);
    // Pending starts come before all updates of the frame, so late:start precedes a:update
    // although "a" has been running for two frames.
    EXPECT_EQ(since(mark), (Log{"late:start", "lateChild:start", "a:update", "late:update",
                                "lateChild:update"}));

    // Hiding and showing again neither wakes nor starts a second time.
    late.setActive(false);
    late.setActive(true);
    mark = log_.size();
    engine_.frame(kFrame);
    // The mark is taken after both switches; a second awake would go unseen here, but a second
    // start would appear in this frame.
    EXPECT_EQ(since(mark), (Log{"a:update", "late:update", "lateChild:update"}));
}

TEST_F(SceneLifecycleTest, OnlyObjectsActiveInTheHierarchyAreUpdated) {
    SceneObject& parent = make("parent");
    SceneObject& child = make("child", &parent);
    SceneObject& grandchild = make("grandchild", &child);
    engine_.launch();
    // Uses up the three starts, so that the cases below log nothing but updates.
    engine_.frame(kFrame);

    struct Case {
        const char* what;
        bool parentActive, childActive;
        Log updates;
    };
    const Case cases[] = {
        {"all active", true, true, {"parent:update", "child:update", "grandchild:update"}},
        {"parent hidden", false, true, {}},
        {"child hidden", true, false, {"parent:update"}},
    };
    // The objects carry over from case to case, so each pass sets both flags anew and depends on
    // nothing the previous one left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parent.setActive(c.parentActive);
        child.setActive(c.childActive);
        EXPECT_EQ(grandchild.activeInHierarchy(), c.parentActive && c.childActive);
        // The grandchild's own flag is never touched. Hiding an ancestor changes
        // activeInHierarchy() but not activeSelf().
        EXPECT_TRUE(grandchild.activeSelf());
        const size_t mark = log_.size();
        engine_.frame(kFrame);
        EXPECT_EQ(since(mark), c.updates);
    }
}

/// Sets another object's active flag in its update.
class Switcher : public Behaviour {
public:
    SceneObject* target = nullptr;
    bool show = false;
    void update() override { target->setActive(show); }
};

TEST_F(SceneLifecycleTest, AnUpdateThatHidesOrShowsALaterObjectDecidesItsUpdateInTheSameFrame) {
    SceneObject& a = make("a");
    auto& switcher = a.add<Switcher>();
    SceneObject& b = make("b");
    make("c");
    switcher.target = &b;
    switcher.show = true;
    engine_.launch();
    engine_.frame(kFrame);
    engine_.frame(kFrame);  // an unchanged hierarchy: activity read from the walk's own record

    struct Case {
        bool show;
        Log updates;
    };
    const Case cases[] = {
        {false, {"a:update", "c:update"}},
        {false, {"a:update", "c:update"}},
        {true, {"a:update", "b:update", "c:update"}},
        {true, {"a:update", "b:update", "c:update"}},
        {false, {"a:update", "c:update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show ? "shown" : "hidden");
        switcher.show = c.show;
        const size_t mark = log_.size();
        engine_.frame(kFrame);
        EXPECT_EQ(since(mark), c.updates);
    }
}

TEST_F(SceneLifecycleTest, ComponentsAreFoundOnInactiveObjects) {
    SceneObject& hidden = make("hidden", nullptr, false);
    SceneObject& inner = engine_.scene().create("inner", &hidden);
    auto& button = inner.add<Button>();
    engine_.launch();

    EXPECT_NE(hidden.get<Recorder>(), nullptr);
    // get() looks at the object's own components only, while getInChildren() goes down to "inner"
    // and finds the button although its whole branch is inactive.
    EXPECT_EQ(hidden.get<Button>(), nullptr);
    EXPECT_EQ(hidden.getInChildren<Button>(), &button);
    // Looked up by base type too.
    EXPECT_EQ(inner.get<UIElement>(), &button);
    EXPECT_EQ(engine_.scene().find("inner"), &inner);
    // A behaviour may be called directly on an inactive object.
    hidden.get<Recorder>()->note("direct");
    EXPECT_EQ(log_.back(), "hidden:direct");
}

TEST_F(SceneLifecycleTest, BehaviourAddedToALiveActiveObjectWakesAtOnce) {
    SceneObject& obj = make("obj");
    engine_.launch();
    engine_.frame(kFrame);
    size_t mark = log_.size();
    obj.add<Recorder>(log_);
    EXPECT_EQ(since(mark), (Log{"obj:awake"}));
    mark = log_.size();
    engine_.frame(kFrame);
    // Both recorders sit on one object and log under the same name. The first has already started,
    // so the single start belongs to the new one, while the two updates come from one recorder
    // each.
    EXPECT_EQ(since(mark), (Log{"obj:start", "obj:update", "obj:update"}));
}

TEST_F(SceneLifecycleTest, BehaviourHiddenBetweenAwakeAndStartStartsWhenShownAgain) {
    make("a");
    SceneObject& late = make("late", nullptr, false);
    engine_.launch();
    engine_.frame(kFrame);
    late.setActive(true);   // awake now, start due next frame...
    late.setActive(false);  // ...but hidden before it comes
    size_t mark = log_.size();
    engine_.frame(kFrame);
    engine_.frame(kFrame);
    EXPECT_EQ(since(mark), (Log{"a:update", "a:update"}));
    // Waking alone does not guarantee a start in the next frame: the object must also be active
    // when the starts run. Until then the start stays due instead of being lost.
    EXPECT_FALSE(late.get<Recorder>()->isStarted());

    late.setActive(true);
    mark = log_.size();
    engine_.frame(kFrame);
    EXPECT_EQ(since(mark), (Log{"late:start", "a:update", "late:update"}));
}

// One frame that holds a contact, a new behaviour, a click and a due timer shows the order
// physics → starts → UI clicks → updates → timers.
TEST_F(SceneLifecycleTest, FrameRunsPhysicsStartsClicksUpdatesThenTimers) {
    engine_.physics().setGravity({0, 0, 0});

    SceneObject& zone = engine_.scene().create("zone");
    zone.add<BoxCollider>().setTrigger(true);
    zone.setLocalScale(Vec3(4.0f));

    SceneObject& ball = make("ball", nullptr, false);  // enters the world in the frame under test
    ball.add<SphereCollider>();
    ball.add<Rigidbody>().setUseGravity(false);

    SceneObject& layer = engine_.scene().create("layer");
    layer.add<Canvas>();
    SceneObject& buttonObj = engine_.scene().create("button", &layer);
    auto& button = buttonObj.add<Button>();
    button.rect = RectTransform::fill();
    button.addListener([this] { log_.push_back("ui:click"); });

    SceneObject& timerObj = make("timer");
    engine_.launch();
    engine_.input().touchDown(0, {500, 500});
    engine_.frame(kFrame);  // the press begins on the button

    ball.setActive(true);
    timerObj.get<Recorder>()->invokeRepeating([this] { log_.push_back("timer:fire"); },
                                              static_cast<float>(kFrame / 2), 10.0f);
    engine_.input().touchUp(0);
    const size_t mark = log_.size();
    engine_.frame(kFrame);
    EXPECT_EQ(since(mark), (Log{"ball:trigger", "ball:start", "ui:click", "ball:update",
                                "timer:update", "timer:fire"}));
}

// Objects shown by a click handler wake at once; their first update comes after their start,
// in the next frame.
TEST_F(SceneLifecycleTest, ObjectShownByAClickStartsInTheNextFrame) {
    SceneObject& layer = engine_.scene().create("layer");
    layer.add<Canvas>();
    auto& button = engine_.scene().create("button", &layer).add<Button>();
    button.rect = RectTransform::fill();
    SceneObject& panel = make("panel", nullptr, false);
    button.addListener([&panel] { panel.setActive(true); });
    engine_.launch();

    engine_.input().touchDown(0, {10, 10});
    engine_.frame(kFrame);
    engine_.input().touchUp(0);
    engine_.frame(kFrame);
    // The click is handled after this frame's starts have run, so the panel has missed them. It
    // gets no update in this frame either, since an update must not precede the start.
    EXPECT_EQ(log_, (Log{"panel:awake"}));
    engine_.frame(kFrame);
    EXPECT_EQ(log_, (Log{"panel:awake", "panel:start", "panel:update"}));
}

// A plain TEST, not the fixture: SceneLifecycleTest owns an engine, which would already be current
// here.
TEST(EngineContextTest, OneCurrentEngineAtATime) {
    EXPECT_FALSE(Engine::hasCurrent());
    {
        Engine e;
        EXPECT_TRUE(Engine::hasCurrent());
        EXPECT_EQ(&Engine::current(), &e);
        // The refused constructor must leave the registration alone. No destructor runs for an
        // object whose constructor throws, so nothing would put the first engine back afterwards.
        EXPECT_THROW(Engine second, std::logic_error);
        EXPECT_EQ(&Engine::current(), &e) << "a refused second engine leaves the first current";
    }
    EXPECT_FALSE(Engine::hasCurrent());
    // With no engine alive, current() throws; hasCurrent() is the way to ask without an exception.
    EXPECT_THROW(Engine::current(), std::logic_error);
}

}  // namespace
}  // namespace engine
