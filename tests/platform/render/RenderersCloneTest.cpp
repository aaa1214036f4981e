// The look components copy every setting when a tree is instantiated.

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderers.h"

namespace engine {
namespace {

// A tree is built as a template, instantiated, and each setting read back from the copy. Within
// one component the numbers differ from field to field, so a copy step that swaps two of them,
// such as size 2.5 and growth 0.3, fails as surely as one that leaves a field out.
TEST(RenderersClone, LookComponentsCopyEverySetting) {
    Engine engine;
    SceneObject& tmpl = engine.scene().create("Template");
    // shadow, grid and look refer to the template's own components, and the checks below read the
    // expected values through them, so the template has to stay alive and unchanged until the end.
    auto& shadow = tmpl.add<ContactShadow>();
    shadow.size = 2.5f;
    shadow.growth = 0.3f;
    shadow.fit = 0.8f;
    shadow.opacity = 0.4f;
    shadow.fade = 0.6f;
    shadow.color = {0.1f, 0.2f, 0.3f, 1.0f};
    auto& grid = tmpl.add<GroundGrid>();
    grid.groundY = -4.0f;
    grid.idle = {0.2f, 0.3f, 0.4f, 1.0f};
    grid.minPeak = 0.7f;
    grid.maxBoost = 3.0f;
    grid.wash = {0.5f, 0.6f, 0.7f, 1.0f};
    grid.washAmount = 0.25f;
    grid.follow = 0.1f;
    auto& look = tmpl.add<DrawLook>();
    look.offset = {1, -2, 3};
    look.scale = 0.5f;
    look.shadowOpacity = 0.25f;
    look.recolor = true;
    look.color = {0.9f, 0.8f, 0.7f, 1.0f};
    look.outline = {0.01f, 0.02f, 0.03f, 0.9f};
    look.core = 0.4f;
    tmpl.add<LayerFade>().opacity = 0.35f;

    SceneObject& copy = engine.scene().instantiate(tmpl);
    const auto* s = copy.get<ContactShadow>();
    ASSERT_NE(s, nullptr);
    // The copy must own a separate component. If both pointers were the same, each comparison
    // below would test a value against itself and pass.
    ASSERT_NE(s, &shadow);
    // Exact float comparison is right here, because a plain copy does no arithmetic that could
    // round.
    EXPECT_EQ(s->size, shadow.size);
    EXPECT_EQ(s->growth, shadow.growth);
    EXPECT_EQ(s->fit, shadow.fit);
    EXPECT_EQ(s->opacity, shadow.opacity);
    EXPECT_EQ(s->fade, shadow.fade);
    EXPECT_EQ(s->color, shadow.color);
    const auto* g = copy.get<GroundGrid>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->groundY, grid.groundY);
    EXPECT_EQ(g->idle, grid.idle);
    EXPECT_EQ(g->minPeak, grid.minPeak);
    EXPECT_EQ(g->maxBoost, grid.maxBoost);
    EXPECT_EQ(g->wash, grid.wash);
    EXPECT_EQ(g->washAmount, grid.washAmount);
    EXPECT_EQ(g->follow, grid.follow);
    const auto* l = copy.get<DrawLook>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->offset, look.offset);
    EXPECT_EQ(l->scale, look.scale);
    EXPECT_EQ(l->shadowOpacity, look.shadowOpacity);
    EXPECT_EQ(l->recolor, look.recolor);
    EXPECT_EQ(l->color, look.color);
    EXPECT_EQ(l->outline, look.outline);
    EXPECT_EQ(l->core, look.core);
    ASSERT_NE(copy.get<LayerFade>(), nullptr);
    EXPECT_EQ(copy.get<LayerFade>()->opacity, 0.35f);
}

}  // namespace
}  // namespace engine
