// The ghost: its track as kept in its file, the run it tracks, which run it keeps as the best,
// and where it is drawn (the draw list of a small scene, decorated as the window does).
#include "game/ghost/Ghost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/app/Replay.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderers.h"
#include "platform/services/local/RunArchive.h"
#include "platform/ui/UI.h"

namespace game {
namespace {

using engine::DrawLayer;
using engine::DrawPass;
using engine::Vec3;

GhostTrack sampleTrack(int score, size_t n) {
    GhostTrack t;
    t.score = score;
    for (size_t k = 0; k < n; ++k) {
        const float z = 2.0f + 0.3f * static_cast<float>(k);
        t.samples.push_back(
            {Vec3(-1.5f, 0.7f + 0.01f * static_cast<float>(k % 7), z), Vec3(1.5f, 0.7f, z)});
    }
    return t;
}

void expectNear(const GhostSample& a, const GhostSample& b, float tolerance) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(a.left[c], b.left[c], tolerance);
        EXPECT_NEAR(a.right[c], b.right[c], tolerance);
    }
}

TEST(GhostFile, ATrackReadsBackToWithinItsRounding) {
    GhostFile f;
    f.shown = true;
    f.best = sampleTrack(123, 900);  // 30 s
    const std::string bytes = encodeGhostFile(f);
    EXPECT_LT(bytes.size(), 900u * 12u) << "not compact";
    GhostFile back;
    std::string error;
    ASSERT_TRUE(decodeGhostFile(bytes, back, error)) << error;
    EXPECT_TRUE(back.shown);
    EXPECT_EQ(back.best.score, 123);
    ASSERT_EQ(back.best.samples.size(), f.best.samples.size());
    for (size_t k = 0; k < f.best.samples.size(); ++k)
        expectNear(back.best.samples[k], f.best.samples[k], 0.5f / 1024.0f);
}

TEST(GhostFile, ADamagedTruncatedOrNewerFileIsRefusedInOneLine) {
    GhostFile f;
    f.best = sampleTrack(9, 40);
    const std::string good = encodeGhostFile(f);
    auto withBody = [&](std::string body) {
        // A body of its own under a checksum that fits it: the body's reader is reached.
        std::string out = good.substr(0, 16) + body;
        const uint32_t n = static_cast<uint32_t>(body.size()), crc = engine::crc32(body);
        for (int i = 0; i < 4; ++i) {
            out[8 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
            out[12 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
        }
        return out;
    };
    std::string newer = good, flipped = good;
    newer[4] = 2;
    flipped[good.size() - 3] ^= 0x40;
    const struct {
        std::string bytes, says;
    } cases[] = {
        {"", "not a ghost file"},
        {"DHRP" + good.substr(4), "not a ghost file"},
        {newer, "newer version"},
        {good.substr(0, good.size() - 1), "wrong length"},
        {flipped, "checksum"},
        // Score, then a count of a million samples in a body of three bytes.
        {withBody(std::string("\x02\xc0\x84\x3d", 4)), "sample count"},
        // Two samples promised, one given.
        {withBody(std::string("\x02\x02\x01\x01\x01\x01\x01\x01", 8)), "sample count"},
        // A varint that never ends.
        {withBody(std::string("\x02\x01\x81\x81\x81\x81\x81\x81", 8)), "samples"},
        // A sample more than promised.
        {withBody(std::string("\x02\x00\x01\x01\x01\x01\x01\x01", 8)), "samples"},
    };
    for (const auto& c : cases) {
        GhostFile out;
        out.best.score = -5;
        std::string error;
        EXPECT_FALSE(decodeGhostFile(c.bytes, out, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(out.best.score, -5) << "a refused file changed the output";
    }
}

TEST(GhostTrack, IsReadBetweenItsSamplesAndNotOutsideTheRun) {
    const GhostTrack t = sampleTrack(1, 3);
    GhostSample s;
    ASSERT_TRUE(t.at(1.5 * GhostTrack::kSampleSeconds, s));
    EXPECT_NEAR(s.left.z, 2.0f + 0.45f, 1e-5f);
    ASSERT_TRUE(t.at(2.0 * GhostTrack::kSampleSeconds, s));
    EXPECT_EQ(s, t.samples[2]);
    EXPECT_FALSE(t.at(-0.001, s));
    EXPECT_FALSE(t.at(2.5 * GhostTrack::kSampleSeconds, s));
    EXPECT_FALSE(GhostTrack{}.at(0.0, s));
}

/// A small scene: a camera, the two balls (opaque spheres), a translucent cube, and a canvas
/// drawn after the world, so a decoration has spans after it to keep.
class GhostTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineConfig config;
        config.screenSize = engine::Vec2(540, 960);
        engine_ = std::make_unique<engine::Engine>(std::move(config));
        engine::Scene& scene = engine_->scene();
        engine::SceneObject& cam = scene.create("Camera");
        cam.setPosition(Vec3(0, 4, -6));
        engine_->setMainCamera(&cam.add<engine::Camera>());
        left_ = &ball("BallLeft", Vec3(-1.5f, 0.7f, 2.0f), {1.0f, 0.2f, 0.8f, 1.0f});
        right_ = &ball("BallRight", Vec3(1.5f, 0.7f, 2.0f), {0.2f, 0.9f, 1.0f, 1.0f});
        engine::SceneObject& glass = scene.create("Glass");
        glass.setPosition(Vec3(0, 0, 8));
        glass.add<engine::MeshRenderer>(engine::MeshKind::Cube).material().color = {1, 1, 1, 0.5f};
        engine::SceneObject& canvas = scene.create("Hud");
        canvas.add<engine::Canvas>();
        scene.create("Panel", &canvas).add<engine::Image>();
        engine_->launch();
        engine_->frame(0.0);
        ghost_.attach(left_, right_);
    }
    engine::SceneObject& ball(const char* name, Vec3 at, engine::ColorF color) {
        engine::SceneObject& b = engine_->scene().create(name);
        b.setPosition(at);
        b.add<engine::MeshRenderer>(engine::MeshKind::Sphere).material().color = color;
        return b;
    }
    /// Frames of 1/60 s in `state`, the balls running on at 9 units a second while playing.
    void play(GameStates state, int frames, int score = 0) {
        for (int i = 0; i < frames; ++i) {
            time_ += 1.0 / 60.0;
            if (state == GameStates::Playing)
                for (engine::SceneObject* b : {left_, right_})
                    b->setPosition(b->position() + Vec3(0.0f, 0.0f, 9.0f / 60.0f));
            ghost_.frame(state, time_, score);
        }
    }
    /// Everything in the list, by layer and pass: what each span points at.
    static std::vector<std::vector<const engine::SceneObject*>> spans(const engine::RenderList& l) {
        std::vector<std::vector<const engine::SceneObject*>> out;
        for (const DrawLayer& layer : l.layers)
            for (int p = 0; p < static_cast<int>(DrawPass::kCount); ++p) {
                auto& v = out.emplace_back();
                for (const auto* i = l.begin(layer, DrawPass(p)); i != l.end(layer, DrawPass(p));
                     ++i)
                    v.push_back(i->object);
            }
        return out;
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::SceneObject* left_ = nullptr;
    engine::SceneObject* right_ = nullptr;
    Ghost ghost_;
    double time_ = 0.0;
    std::ostringstream warn_;
};

TEST_F(GhostTest, ARunIsTrackedFromItsStartAndTheBestIsKept) {
    ghost_.open("", std::nullopt, warn_);
    play(GameStates::Start, 30);
    EXPECT_FALSE(ghost_.racing());
    play(GameStates::Playing, 120);  // 2 s
    play(GameStates::Pause, 60);     // the game clock stands still while paused
    time_ -= 1.0;
    play(GameStates::GameOver, 1, 40);
    const GhostTrack& best = ghost_.best();
    EXPECT_EQ(best.score, 40);
    // A sample every 1/30 s of the run, where the balls were then (9 units a second).
    ASSERT_GE(best.samples.size(), 60u);
    for (size_t k = 0; k < 60; ++k) {
        EXPECT_NEAR(best.samples[k].left.z, 2.0f + 9.0f * (1.0f / 60.0f + k / 30.0f), 1e-3f) << k;
        EXPECT_EQ(best.samples[k].left.x, -1.5f);
    }
    // A lower or equal score keeps the earlier run; leaving for home keeps nothing; a higher
    // score replaces it.
    for (int score : {12, 40}) {
        play(GameStates::Playing, 30);
        play(GameStates::GameOver, 1, score);
        EXPECT_EQ(ghost_.best().score, 40);
    }
    play(GameStates::Playing, 30, 90);
    play(GameStates::Start, 1, 90);
    EXPECT_EQ(ghost_.best().score, 40);
    play(GameStates::Playing, 30);
    play(GameStates::GameOver, 1, 41);
    EXPECT_EQ(ghost_.best().score, 41);
    EXPECT_TRUE(warn_.str().empty());
}

TEST_F(GhostTest, IsDrawnTranslucentWhereTheTrackSaysOnlyWhenShownAndRacing) {
    ghost_.open("", false, warn_);
    ghost_.setBest(sampleTrack(50, 300));
    const engine::RenderList& plain = engine_->renderList();
    engine::RenderList list = plain;
    play(GameStates::Playing, 20);
    ghost_.decorate(list);
    EXPECT_EQ(spans(list), spans(plain)) << "drawn while the setting is off";

    ghost_.open("", true, warn_);
    list = plain;
    ghost_.decorate(list);
    const DrawLayer* world = list.world();
    ASSERT_NE(world, nullptr);
    // The world's translucent pass holds the cube and then the two ghosts; every other span
    // points at what it did before.
    auto before = spans(plain), after = spans(list);
    const size_t blended =
        static_cast<size_t>(world - list.layers.data()) * static_cast<int>(DrawPass::kCount) +
        static_cast<int>(DrawPass::Blended);
    ASSERT_EQ(after[blended].size(), before[blended].size() + 2);
    after[blended].resize(before[blended].size());
    EXPECT_EQ(after, before);
    EXPECT_EQ(list.items.size(), plain.items.size() + 2);

    GhostSample expected;
    ASSERT_TRUE(ghost_.best().at(ghost_.runSeconds(), expected));
    const engine::DrawItem* ghosts = list.end(*world, DrawPass::Blended) - 2;
    const Vec3 where[2] = {expected.left, expected.right};
    engine::SceneObject* balls[2] = {left_, right_};
    for (int side = 0; side < 2; ++side) {
        const engine::DrawItem& g = ghosts[side];
        EXPECT_EQ(g.object, nullptr);
        EXPECT_EQ(g.mesh, engine::MeshKind::Sphere);
        EXPECT_EQ(Vec3(g.place[3]), where[side]) << side;
        ASSERT_NE(g.material, nullptr);
        EXPECT_FLOAT_EQ(g.material->color.a, Ghost::kAlpha);
        auto* own = balls[side]->get<engine::MeshRenderer>();
        // The kit's colour, paler.
        const engine::ColorF kit = own->material().color, ghost = g.material->color;
        EXPECT_NEAR(ghost.r, kit.r + (1.0f - kit.r) * Ghost::kPale, 1e-6f);
        EXPECT_NEAR(ghost.b, kit.b + (1.0f - kit.b) * Ghost::kPale, 1e-6f);
        EXPECT_EQ(g.scale, balls[side]->localScale());
    }
    // Not far from the player's balls (the track's run is a little slower), and past the
    // track's end nothing is drawn.
    EXPECT_NEAR(where[0].z, left_->position().z, 2.0f);
    play(GameStates::Playing, 60 * 11);
    list = plain;
    ghost_.decorate(list);
    EXPECT_EQ(spans(list), spans(plain));
}

TEST_F(GhostTest, RacesTheArchivesBestRunOnly) {
    engine::RunArchive runs;
    auto keep = [&](int score) {
        engine::ArchivedRun run;
        run.score = score;
        run.replay = "a replay";
        runs.add(run);
    };
    keep(100);  // a best run from before there were ghosts: no track
    ghost_.open("", true, warn_);
    ghost_.useArchive(&runs);
    ghost_.setBest(sampleTrack(60, 300));
    GhostSample at;
    play(GameStates::Playing, 10);
    EXPECT_FALSE(ghost_.now(at)) << "a track that is not the best run's was raced";
    play(GameStates::GameOver, 1, 80);  // beats the track, not the archive's best
    EXPECT_EQ(ghost_.best().score, 60);
    keep(80);
    play(GameStates::Playing, 10);
    play(GameStates::GameOver, 1, 130);
    keep(130);
    EXPECT_EQ(ghost_.best().score, 130);
    play(GameStates::Playing, 10);
    EXPECT_TRUE(ghost_.now(at));
    // The daily run is neither raced nor kept, whatever it scores.
    play(GameStates::Playing, 1);
    for (int i = 0; i < 30; ++i) ghost_.frame(GameStates::Playing, time_ += 1.0 / 60, 0, true);
    EXPECT_FALSE(ghost_.now(at));
    ghost_.frame(GameStates::GameOver, time_ += 1.0 / 60, 900, true);
    EXPECT_EQ(ghost_.best().score, 130);
    play(GameStates::Playing, 10);
    EXPECT_TRUE(ghost_.now(at));
    // A daily best does not count against it.
    engine::ArchivedRun daily;
    daily.mode = engine::RunMode::Daily;
    daily.score = 500;
    daily.replay = "a daily replay";
    runs.add(daily);
    EXPECT_TRUE(ghost_.now(at));
}

TEST_F(GhostTest, TheSettingAndTheBestRunAreKeptInItsFile) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("duohop-ghost-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "prefs.ghost").string();
    ghost_.open(file, std::nullopt, warn_);
    EXPECT_FALSE(ghost_.shown()) << "off until turned on";
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing to keep yet";
    ghost_.open(file, true, warn_);
    play(GameStates::Playing, 90);
    play(GameStates::GameOver, 1, 17);
    // Not during play (the next run beginning included): on the way out.
    play(GameStates::Playing, 3);
    EXPECT_EQ(std::filesystem::file_size(file), encodeGhostFile({true, {}}).size());
    ghost_.flush();
    const GhostTrack kept = ghost_.best();

    Ghost again;
    again.open(file, std::nullopt, warn_);
    EXPECT_TRUE(again.shown());
    EXPECT_EQ(again.best().score, 17);
    ASSERT_EQ(again.best().samples.size(), kept.samples.size());
    expectNear(again.best().samples.back(), kept.samples.back(), 1e-3f);

    // A damaged file: one warning naming it, no ghost, and the next best run replaces it.
    std::ofstream(file, std::ios::binary) << "DHGH\x01garbage that is not a ghost";
    Ghost damaged;
    damaged.open(file, std::nullopt, warn_);
    EXPECT_TRUE(damaged.best().samples.empty());
    const std::string warned = warn_.str();
    EXPECT_NE(warned.find("prefs.ghost"), std::string::npos) << warned;
    EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 1) << warned;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game
