// Scene::instantiate: deep copies whose references into the copied tree follow the copy.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UI.h"

namespace engine {
namespace {

/// Refers to an object, a sibling component and something outside the tree; counts wakes.
class Wiring : public Behaviour {
public:
    SceneObject* target = nullptr;
    Text* label = nullptr;
    SceneObject* outside = nullptr;
    int awakes = 0;
    int seenLabelsAtAwake = -1;  ///< whether `label` was already remapped when awake ran

    void awake() override {
        ++awakes;
        // While label still points into the template, its object hangs under the template's root
        // and not under this one, so the result is 0. A null label gives 0 too, and -1 is left for
        // an awake that has not run.
        seenLabelsAtAwake = label && label->object().parent() == &object() ? 1 : 0;
    }
    std::unique_ptr<Component> clone() const override {
        // Copies the raw pointers as they are, so they still lead into the template until
        // remapReferences runs on the copy. The two awake counters are left at their defaults: a
        // clone of a behaviour that has already woken starts again from 0.
        auto w = std::make_unique<Wiring>();
        w->target = target;
        w->label = label;
        w->outside = outside;
        return w;
    }
    void remapReferences(const CloneMap& map) override {
        map.remap(target);
        map.remap(label);
        // Goes through the map like the others, although its object is not part of the copied
        // tree; the pointer is expected to come out unchanged.
        map.remap(outside);
    }
};

// Does not override clone(), which is what makes instantiate throw for a tree that holds it.
class NotCopyable : public Component {};

class InstantiateTest : public ::testing::Test {
protected:
    /// root (Wiring, Button) -> child (Text) -> grandchild; Wiring points at the grandchild,
    /// the child's text and an object outside the tree.
    SceneObject& makeTemplate() {
        SceneObject& root = engine_.scene().create("Template");
        SceneObject& child = engine_.scene().create("Label", &root);
        SceneObject& grandchild = engine_.scene().create("Deep", &child);
        grandchild.setLocalPosition({1, 2, 3});
        grandchild.setTag("Tagged");
        // Hides the label and the grandchild below it but not the root, so Wiring can still wake,
        // and gives the copy a flag that differs from the root's.
        child.setActive(false);
        auto& text = child.add<Text>();
        text.setText("ten");
        text.rect.sizeDelta = {120, 40};
        auto& button = root.add<Button>();
        // Captures the fixture, so the template's handler and its copy in an instantiated button
        // add to the same clicks_.
        button.addListener([this] { ++clicks_; });
        auto& w = root.add<Wiring>();
        // Wired last, because the pointers need the grandchild and the Text to exist.
        w.target = &grandchild;
        w.label = &text;
        w.outside = &outside_;
        return root;
    }

    Engine engine_;
    // Must stay below engine_: members are initialised in declaration order, and this one creates
    // its object through the engine.
    SceneObject& outside_ = engine_.scene().create("Outside");
    int clicks_ = 0;
};

TEST_F(InstantiateTest, CopiesTheTreeAndPointsInnerReferencesAtTheCopies) {
    SceneObject& tmpl = makeTemplate();
    SceneObject& parent = engine_.scene().create("Grid");
    SceneObject& copy = engine_.scene().instantiate(tmpl, &parent);

    ASSERT_NE(&copy, &tmpl);
    EXPECT_EQ(copy.parent(), &parent);
    // The size checks are ASSERTs because the next line indexes the list, which must not happen
    // when it is empty.
    ASSERT_EQ(copy.children().size(), 1u);
    SceneObject& label = *copy.children()[0];
    ASSERT_EQ(label.children().size(), 1u);
    SceneObject& deep = *label.children()[0];
    EXPECT_EQ(label.name(), "Label");
    EXPECT_FALSE(label.activeSelf()) << "active flags are copied";
    EXPECT_EQ(deep.localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(deep.tag(), "Tagged");

    const Wiring& w = *copy.get<Wiring>();
    const Wiring& original = *tmpl.get<Wiring>();
    EXPECT_EQ(w.target, &deep);
    EXPECT_EQ(w.label, label.get<Text>());
    EXPECT_NE(w.label, original.label);
    EXPECT_EQ(w.outside, &outside_) << "a reference outside the tree stays as it was";
    EXPECT_EQ(original.target, tmpl.children()[0]->children()[0]) << "the template is untouched";

    // Components are the copy's own: changing one leaves the other alone.
    label.get<Text>()->setText("eleven");
    EXPECT_EQ(tmpl.children()[0]->get<Text>()->text(), "ten");
    EXPECT_EQ(label.get<Text>()->rect.sizeDelta, Vec2(120, 40));
}

TEST_F(InstantiateTest, AButtonCopyRunsTheCopiedHandlersAndKeepsItsOwnList) {
    SceneObject& tmpl = makeTemplate();
    SceneObject& copy = engine_.scene().instantiate(tmpl);
    int copyOnly = 0;
    // Added after the copy was made, so it belongs to the copy's list alone. The copy's click then
    // raises both counters to 1, and the template's click takes clicks_ to 2 while copyOnly stays
    // at 1.
    copy.get<Button>()->addListener([&copyOnly] { ++copyOnly; });
    copy.get<Button>()->click();
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(copyOnly, 1);
    tmpl.get<Button>()->click();
    EXPECT_EQ(clicks_, 2);
    EXPECT_EQ(copyOnly, 1) << "a handler added to the copy is not the template's";
}

TEST_F(InstantiateTest, AfterLaunchTheCopyWakesOnceWithItsReferencesAlreadyRemapped) {
    SceneObject& tmpl = makeTemplate();
    tmpl.setActive(false);  // a template waits hidden in the scene
    engine_.launch();
    SceneObject& copy = engine_.scene().instantiate(tmpl);
    EXPECT_EQ(copy.get<Wiring>()->awakes, 0) << "a hidden copy does not wake";
    copy.setActive(true);
    EXPECT_EQ(copy.get<Wiring>()->awakes, 1);
    EXPECT_EQ(copy.get<Wiring>()->seenLabelsAtAwake, 1);

    // Wakes the template itself, so its own count becomes 1. The second copy must also report 1
    // and not 2, which holds because clone() does not carry the count over.
    tmpl.setActive(true);
    SceneObject& shown = engine_.scene().instantiate(tmpl);
    EXPECT_EQ(shown.get<Wiring>()->awakes, 1);
    EXPECT_EQ(shown.get<Wiring>()->label, shown.children()[0]->get<Text>());
}

TEST_F(InstantiateTest, ATreeWithAComponentThatCannotBeCopiedIsRefusedWhole) {
    SceneObject& tmpl = makeTemplate();
    // Sits on the deepest object, two levels below the root, so copying from the root down would
    // already have made objects by the time it is reached.
    tmpl.children()[0]->children()[0]->add<NotCopyable>();
    const size_t before = engine_.scene().objects().size();
    EXPECT_THROW(engine_.scene().instantiate(tmpl), std::logic_error);
    EXPECT_EQ(engine_.scene().objects().size(), before) << "nothing half-made is left behind";
}

}  // namespace
}  // namespace engine
