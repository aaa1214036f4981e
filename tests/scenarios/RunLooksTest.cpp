// The run's drawing-only looks (game/scene/RunLooks): they never shape a run, a fall is drawn
// as a drop out of sight with the missed bar lit, the game-over layer fades in after it, the
// level colour crossfades while the cubes' material changes in the rules' frame, and the new
// level is named briefly.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>

#include "GameFixture.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/HumanPlayer.h"
#include "game/model/ApplicationModel.h"
#include "game/scene/GameStateDump.h"
#include "game/scene/RunLooks.h"
#include "game/shop/NeonKit.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderers.h"

namespace scenario {
namespace {

using game::ApplicationModel;

class RunLooksTest : public GameFixture {
protected:
    /// The drawn item of an object's mesh in the world layer, or null.
    const engine::DrawItem* drawnMesh(const engine::SceneObject& obj) {
        const engine::RenderList& list = engine().renderList();
        const engine::DrawLayer& world = *list.world();
        for (auto pass : {engine::DrawPass::Opaque, engine::DrawPass::Blended})
            for (const auto* i = list.begin(world, pass); i != list.end(world, pass); ++i)
                if (i->object == &obj) return i;
        return nullptr;
    }
    std::vector<game::MapCube*>& cubes() {
        return refs_.mapManager->getInChildren<game::MapCubeFactory>()->mapCubes;
    }
    /// The rules' state, the stored values and where every object is.
    std::string state() {
        nlohmann::ordered_json out;
        game::dumpGameState(refs_, engine(), out);
        out["prefs"] = engine().prefs().all();
        for (const auto& obj : engine().scene().objects()) {
            if (obj->name() == "RunLooks" || obj->name() == "LevelBanner") continue;
            const engine::Vec3 p = obj->position();
            out["objects"].push_back({obj->name(), obj->activeSelf(), p.x, p.y, p.z});
        }
        return out.dump();
    }
};

struct Case {
    const char* name;
    uint32_t seed;
    const char* player;  // "perfect" or a human profile
    double seconds;
};

class LooksDoNotShapeTheRun : public RunLooksTest, public testing::WithParamInterface<Case> {};

// The same run with its looks and without them: the same state at every checkpoint, falls,
// retries and level-ups included.
TEST_P(LooksDoNotShapeTheRun, SameStateWithAndWithoutTheLooks) {
    const Case c = GetParam();
    std::vector<std::string> runs[2];
    for (int withLooks = 0; withLooks < 2; ++withLooks) {
        boot(nullptr, c.seed);
        if (!withLooks) engine().scene().find("RunLooks")->setActive(false);
        std::unique_ptr<engine::InputAgent> player;
        if (std::string(c.player) == "perfect")
            player = std::make_unique<game::AutoPlayer>();
        else
            player = std::make_unique<game::HumanPlayer>(*game::findHumanProfile(c.player), c.seed);
        const int frames = static_cast<int>(c.seconds / kDt);
        int best = 0;
        for (int i = 0; i < frames; ++i) {
            player->beforeFrame(engine());
            engine().frame(kDt);
            if (i % 150 == 0) runs[withLooks].push_back(state());
            best = std::max(best, ApplicationModel::score);
        }
        EXPECT_GT(best, 15) << "the run reached a level-up";
        runs[withLooks].push_back(state());
        engine_.reset();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE("checkpoint " + std::to_string(i));
        EXPECT_EQ(runs[0][i], runs[1][i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LooksDoNotShapeTheRun,
                         testing::Values(Case{"perfect_seed1", 1, "perfect", 40},
                                         Case{"perfect_seed42", 42, "perfect", 40},
                                         Case{"skilled_seed3", 3, "skilled", 60},
                                         Case{"human_seed7", 7, "human", 60},
                                         Case{"novice_seed7", 7, "novice", 60},
                                         Case{"firstTime_seed5", 5, "first-time", 60}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST_F(RunLooksTest, AFallenBallDropsOutOfSightAndItsMissedBarIsLit) {
    boot();
    startRun();
    // The right ball hops early, off its first bar where no bar is yet; the left rides on
    // and misses the bar's end on its own a moment later.
    seconds(1.0);
    tap(false);
    int guard = 0;
    while (!ApplicationModel::isGameOverState() && guard++ < 900) frames(1);
    ASSERT_TRUE(ApplicationModel::isGameOverState());
    frames(1);
    const bool rightFell = refs_.ballRight->position().y < 0.0f;
    const engine::SceneObject& fallen = rightFell ? *refs_.ballRight : *refs_.ballLeft;
    const engine::SceneObject& standing = rightFell ? *refs_.ballLeft : *refs_.ballRight;
    ASSERT_LT(fallen.position().y, 0.0f);
    ASSERT_GE(standing.position().y, 0.0f) << "one ball fell, not both";
    const int fallenSide = rightFell ? game::MapCube::MAP_RIGHT : game::MapCube::MAP_LEFT;
    const engine::Vec3 where = fallen.position();
    const auto* gameOver = refs_.gameOver->get<engine::LayerFade>();
    ASSERT_NE(gameOver, nullptr);
    EXPECT_LT(gameOver->opacity, 0.05f) << "the fall is seen before the layer";

    float lastY = 1e9f;
    bool barLit = false;
    for (int frame = 0; frame < 30; ++frame) {  // half a second
        frames(1);
        const engine::DrawItem* ball = drawnMesh(fallen);
        ASSERT_NE(ball, nullptr);
        const float y = ball->place[3].y;
        EXPECT_LT(y, lastY) << "it keeps dropping, frame " << frame;
        lastY = y;
        EXPECT_EQ(fallen.position(), where) << "the rules' ball stays where it fell";
        EXPECT_EQ(drawnMesh(standing)->place[3].y, standing.position().y);
        for (game::MapCube* cube : cubes()) {
            const engine::DrawItem* bar = drawnMesh(cube->object());
            if (!bar || cube->mapPos != fallenSide) continue;
            const engine::ColorF level =
                cube->object().get<engine::MeshRenderer>()->drawMaterial()->color;
            if (bar->color.r + bar->color.g + bar->color.b > level.r + level.g + level.b + 0.6f)
                barLit = true;
        }
    }
    EXPECT_LT(lastY, where.y - 5.0f) << "dropped well below the bars";
    EXPECT_LT(drawnMesh(fallen)->scale.x, 0.05f) << "out of sight";
    EXPECT_TRUE(barLit) << "no bar of its track lit up";
    frames(12);
    EXPECT_GT(gameOver->opacity, 0.99f) << "the layer is in once the fall is over";

    // A new run puts the ball back where the rules have it.
    press("RetryButton");
    frames(2);
    EXPECT_EQ(drawnMesh(fallen)->place[3].y, fallen.position().y);
    EXPECT_EQ(drawnMesh(fallen)->scale, fallen.lossyScale());
}

TEST_F(RunLooksTest, TheLevelColourCrossfadesInTheDrawingAndTheNewLevelIsNamed) {
    boot();
    startRun();
    // From the run's first frames the bars are drawn in the first level's colour, turned a
    // little towards each track's side (a cube placed by this frame's timers follows next).
    frames(149);
    std::vector<uint32_t> placed;
    for (game::MapCube* cube : cubes()) placed.push_back(cube->placementCount());
    frames(1);
    int drawnBars = 0;
    for (size_t i = 0; i < cubes().size(); ++i) {
        game::MapCube* cube = cubes()[i];
        const engine::DrawItem* bar = drawnMesh(cube->object());
        if (!bar || !cube->isOnMap || cube->placementCount() != placed[i]) continue;
        ++drawnBars;
        EXPECT_EQ(bar->color, game::RunLooks::trackColor(game::NeonKit::GetColorByLevel(0),
                                                         cube->mapPos == game::MapCube::MAP_LEFT));
    }
    EXPECT_GT(drawnBars, 0);
    game::AutoPlayer player;
    int guard = 0;
    while (ApplicationModel::level < 1 && guard++ < 60 * 60) {
        player.beforeFrame(engine());
        engine().frame(kDt);
    }
    ASSERT_EQ(ApplicationModel::level, 1) << "no level-up in a minute";
    const engine::ColorF before = game::NeonKit::GetColorByLevel(0);
    const engine::ColorF after = game::NeonKit::GetColorByLevel(1);
    // The rules recoloured every cube in this frame; the drawing is still on its way.
    engine::SceneObject* shown = nullptr;
    for (game::MapCube* cube : cubes())
        if (cube->isOnMap && drawnMesh(cube->object())) shown = &cube->object();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->get<engine::MeshRenderer>()->drawMaterial()->color, after);
    auto distance = [](engine::ColorF a, engine::ColorF b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    float lastToNew = 1e9f;
    for (int frame = 0; frame < 40; frame += 8) {
        const engine::ColorF drawn = drawnMesh(*shown)->color;
        const float toNew = distance(drawn, after);
        EXPECT_LT(toNew, lastToNew + 1e-4f) << "frame " << frame;
        if (frame == 0) {
            EXPECT_LT(distance(drawn, before), toNew) << "it starts from the old";
        }
        lastToNew = toNew;
        EXPECT_TRUE(visible("LevelBanner"));
        EXPECT_EQ(text("LevelBanner"), "LEVEL 2");
        for (int i = 0; i < 8; ++i) {
            player.beforeFrame(engine());
            engine().frame(kDt);
        }
    }
    for (int i = 0; i < 60 * 2; ++i) {
        player.beforeFrame(engine());
        engine().frame(kDt);
    }
    ASSERT_EQ(ApplicationModel::level, 1);
    // Settled: the new colour, each track turned a little its own way, the banner gone.
    const engine::ColorF left = game::RunLooks::trackColor(after, true);
    const engine::ColorF right = game::RunLooks::trackColor(after, false);
    EXPECT_GT(distance(left, right), 0.1f) << "the two tracks are drawn apart";
    for (game::MapCube* cube : cubes()) {
        const engine::DrawItem* bar = drawnMesh(cube->object());
        if (!bar || !cube->isOnMap) continue;
        EXPECT_LT(distance(bar->color, cube->mapPos == game::MapCube::MAP_LEFT ? left : right),
                  1e-4f);
    }
    EXPECT_FALSE(visible("LevelBanner"));
}

}  // namespace
}  // namespace scenario
