// What the real scene would draw, read from the draw list headless: a shadow under each ball
// on the bar below it, the chooser in front of the UI, and the state dump's summary of it.

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "GameFixture.h"
#include "platform/app/StateDump.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderers.h"

namespace scenario {
namespace {

using engine::DrawItem;
using engine::DrawLayer;
using engine::DrawPass;
using engine::RenderList;

// Plays the game through the fixture and reads the engine's draw list after its frames. The list
// is rebuilt as the game goes on, so tests fetch it again after each frames() call and do not keep
// references across one.
class DrawListTest : public GameFixture {
protected:
    const RenderList& list() { return engine().renderList(); }
    /// The layers' names back to front, as the dump writes them.
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (const auto& s : engine::summarize(list())) out.push_back(s.layer);
        return out;
    }
    // Returns v.size() when the name is missing, which the chooser test uses to show that a layer
    // is not drawn.
    static size_t indexOf(const std::vector<std::string>& v, const std::string& name) {
        return static_cast<size_t>(std::find(v.begin(), v.end(), name) - v.begin());
    }
};

TEST_F(DrawListTest, EachBallCastsItsShadowOnTheTopOfTheBarBelowIt) {
    boot();
    startRun();
    int checked = 0;
    // Twelve passes with two balls give at most 24 checks, so the count required at the end is
    // more than half of them.
    for (int frame = 0; frame < 240; frame += 20) {
        if (frame == 60) tap(true);  // the left ball in the air for a while
        frames(20);
        const DrawLayer& world = *list().world();
        for (const engine::SceneObject* ball : {refs_.ballLeft, refs_.ballRight}) {
            const engine::Vec3 p = ball->position();
            // The highest bar top under the ball's centre, as the player sees it.
            float top = -1e9f;
            for (const DrawItem* i = list().begin(world, DrawPass::Opaque);
                 i != list().end(world, DrawPass::Opaque); ++i) {
                if (i->mesh != engine::MeshKind::Cube) continue;
                // The cube mesh is one unit wide, so half the scale gives the distance from the
                // centre to each side. Bars whose top is above the ball's centre are left out,
                // since they are not below it.
                const engine::Vec3 c = i->object->position(), h = i->object->lossyScale() * 0.5f;
                if (std::abs(p.x - c.x) <= h.x && std::abs(p.z - c.z) <= h.z && c.y + h.y <= p.y)
                    top = std::max(top, c.y + h.y);
            }
            const DrawItem* shadow = nullptr;
            // A shadow carries no link to its ball. It is matched by the x and z of its matrix's
            // translation column, which must equal the ball's exactly.
            for (const DrawItem* s = list().begin(world, DrawPass::Shadow);
                 s != list().end(world, DrawPass::Shadow); ++s)
                if (s->place[3].x == p.x && s->place[3].z == p.z) shadow = s;
            SCOPED_TRACE(testing::Message() << ball->name() << " at frame " << frame);
            // `top` starts at -1e9, so a value still under -1e8 means that no bar was found.
            if (top < -1e8f) {
                EXPECT_EQ(shadow, nullptr) << "no bar below, no shadow";
                continue;
            }
            ASSERT_NE(shadow, nullptr);
            EXPECT_NEAR(shadow->place[3].y, top + 0.01f, 1e-4f);
            EXPECT_GT(shadow->color.a, 0.0f);
            EXPECT_LE(shadow->color.a, 0.6f);
            ++checked;
        }
        EXPECT_LE(world.pass(DrawPass::Shadow).size(), 2u);
    }
    EXPECT_GT(checked, 12) << "the balls were over bars most of the run";
}

TEST_F(DrawListTest, TheChooserIsDrawnInFrontOfEveryCanvasBehindIt) {
    boot();
    press("HomeCartButton");
    ASSERT_TRUE(visible("Card3DLayer"));
    frames(1);
    std::vector<std::string> layers = order();
    const size_t chooser = indexOf(layers, "Card3DLayer");
    ASSERT_LT(chooser, layers.size());
    EXPECT_EQ(layers[0], "world");
    EXPECT_EQ(indexOf(layers, "HomeLayer"), layers.size()) << "a hidden canvas is not drawn";
    // order() gives one name per layer in list order, so an index into the names is valid here
    // too.
    const DrawLayer& layer = list().layers[chooser];
    EXPECT_EQ(layer.kind, DrawLayer::Kind::Layer3D);
    EXPECT_GT(layer.pass(DrawPass::Opaque).size(), 6u) << "the kit cards and preview balls";
    EXPECT_GT(layer.pass(DrawPass::Text).size(), 0u) << "the prices";
    EXPECT_EQ(layer.pass(DrawPass::Shadow).size(), 0u) << "preview balls cast none";
    // Copied now because `layer` refers into the list that is rebuilt below.
    const int chooserOrder = layer.sortOrder;

    // Every screen shown with it stacks by sort order: those below it behind, the toasts over.
    for (const char* screen : {"HomeLayer", "GamePlayLayer", "ShopLayer", "GameOverLayer"})
        engine().scene().find(screen)->setActive(true);
    // Layout and list are refreshed directly, without a frame, so no game update runs between
    // showing the screens and reading the result.
    engine().layoutUi();
    engine().buildRenderList();
    layers = order();
    int behind = 0, before = 0;
    for (const DrawLayer& l : list().layers) {
        if (l.kind != DrawLayer::Kind::Canvas) continue;
        const size_t at = indexOf(layers, l.root->name());
        SCOPED_TRACE(l.root->name());
        // A canvas with the same sort order as the chooser falls into the other branch and must be
        // drawn in front of it.
        if (l.sortOrder < chooserOrder) {
            EXPECT_LT(at, indexOf(layers, "Card3DLayer"));
            ++behind;
        } else {
            EXPECT_GT(at, indexOf(layers, "Card3DLayer"));
            ++before;
        }
    }
    EXPECT_GE(behind, 3) << "the screens lie behind the chooser";
    EXPECT_GE(before, 1) << "the toasts stay in front";
}

TEST_F(DrawListTest, TheStateDumpSummarisesTheDrawListLayerByLayer) {
    boot();
    startRun();
    frames(60);
    const auto dump = nlohmann::json::parse(engine::stateDump(engine(), nullptr));
    const auto summary = engine::summarize(list());
    const auto& drawn = dump.at("drawList");
    // Stops the test on a mismatch, because the loop indexes the JSON array by the summary's
    // length.
    ASSERT_EQ(drawn.size(), summary.size());
    for (size_t i = 0; i < summary.size(); ++i) {
        SCOPED_TRACE(summary[i].layer);
        EXPECT_EQ(drawn[i].at("layer"), summary[i].layer);
        EXPECT_EQ(drawn[i].at("kind"), summary[i].kind);
        // The fields depend on the kind: canvases count images and texts, the world and 3D layers
        // opaque items and shadows. For overlays just the name and kind are compared.
        const std::string kind = summary[i].kind;
        if (kind == "canvas") {
            EXPECT_EQ(drawn[i].at("images"), summary[i].images);
            EXPECT_EQ(drawn[i].at("texts"), summary[i].uiTexts);
        } else if (kind != "overlays") {
            EXPECT_EQ(drawn[i].at("opaque"), summary[i].opaque);
            EXPECT_EQ(drawn[i].at("shadows"), summary[i].shadows);
        }
    }
    EXPECT_EQ(drawn[0].at("kind"), "world");
    EXPECT_EQ(drawn[0].at("shadows"), 2) << "both balls on the track";
    EXPECT_GT(drawn[0].at("opaque").get<int>(), 10) << "bars, runways and balls";
}

}  // namespace
}  // namespace scenario
