// The balls against the bars as the GL renderer draws them: for each of the sixteen level
// colours and each ball kit, the real scene is drawn with both balls on their first bars and
// the colour difference between each ball and the bar around it is measured in the pixels.
// Needs a display (CTest runs it under Xvfb). With DUOHOP_LEVEL_SHEET=DIR it also writes the
// sixteen levels with the default kit there (the README's contact sheet).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GlTestContext.h"
#include "game/balls/Ball3D.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "game/scene/GameScene.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/io/PngEncoder.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/time/FrameClock.h"
#include "platform/ui/UI.h"

namespace {

using namespace engine;

constexpr int kW = 360, kH = 640;
constexpr double kDt = 1.0 / 60.0;
constexpr int kKits = 6;

struct Lab {
    double l, a, b;
};

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

/// CIE L*a*b* (D65) of an sRGB colour of 0..255 channels.
Lab toLab(double r, double g, double b) {
    const double R = linear(r / 255), G = linear(g / 255), B = linear(b / 255);
    const double x = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047;
    const double y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
    const double z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

/// CIE76 colour difference: about 2.3 is just noticeable, above 25 reads as another colour.
double deltaE(Lab p, Lab q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

class BallContrastTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gl_.open("contrast test", kW, kH); }
    static void TearDownTestSuite() { gl_.close(); }

    void SetUp() override {
        if (!gl_.context) GTEST_SKIP() << "no display for a GL context: " << SDL_GetError();
        EngineConfig config;
        config.screenSize = Vec2(kW, kH);
        config.assetRoot = DUOHOP_TEST_ASSETS;
        config.virtualWallClock = true;
        engine_ = std::make_unique<Engine>(std::move(config));
        std::string error;
        ASSERT_TRUE(game::buildGameScene(*engine_, error, &refs_)) << error;
        engine_->launch();
        frames(2);
        renderer_ = std::make_unique<GlRenderer>();
        RendererOptions o;
        o.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        o.fonts = std::make_shared<const SdlAssetReader>("");
        o.desktopGl = gl_.desktop;
        ASSERT_TRUE(renderer_->init(o, error)) << error;
    }
    void TearDown() override {
        renderer_.reset();
        engine_.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kDt);
    }
    void press(const std::string& name) {
        engine_->layoutUi();
        const UIElement* element = engine_->ui().visibleElement(name);
        ASSERT_NE(element, nullptr) << name;
        engine_->input().tap(900, element->screenRect().center());
        frames(2);
    }
    /// Into a run, on until both balls ride their first bars, then the run's time stands still
    /// (the drawing's own time goes on).
    void rideTheFirstBars() {
        press("PlayButton");
        engine_->layoutUi();
        if (engine_->ui().visibleElement("How2PlayPlayButton")) press("How2PlayPlayButton");
        for (int i = 0; i < 60 * 10 && refs_.ballLeft->position().z < 48.5f; ++i) frames(1);
        ASSERT_GE(refs_.ballLeft->position().z, 48.5f);
        ASSERT_GT(refs_.ballLeft->position().y, 0.5f);
        engine_->clock().setTimeScale(0.0f);
    }
    void wear(int kit) {
        game::SharedPreferences::setCurrentBallKit(kit);
        refs_.ballLeft->get<game::BallLeft3D>()->setCurrentMaterial();
        refs_.ballRight->get<game::BallRight3D>()->setCurrentMaterial();
    }
    void showLevel(int level) {
        game::ApplicationModel::level = level;
        refs_.mapManager->getInChildren<game::MapCubeFactory>()->setColorCubeByLevel(level);
        frames(60);  // the crossfade settles
    }
    void draw() {
        engine_->layoutUi();
        engine_->buildRenderList();
        renderer_->render(engine_->renderList(), kW, kH);
        pixels_ = renderer_->readPixels(kW, kH);
    }
    /// The Lab colours of the pixels between `from` and `to` ball radii around the ball.
    std::vector<Lab> band(const SceneObject& ball, float from, float to) const {
        const Camera& cam = *engine_->mainCamera();
        const Vec3 c = cam.worldToScreenPoint(ball.position());
        const Vec3 edge = cam.worldToScreenPoint(ball.position() + Vec3(0.45f, 0, 0));
        const float r = std::abs(edge.x - c.x);
        const float cy = static_cast<float>(kH) - c.y;  // the pixels' rows run down
        std::vector<Lab> out;
        for (int y = static_cast<int>(cy - to * r); y <= static_cast<int>(cy + to * r) + 1; ++y)
            for (int x = static_cast<int>(c.x - to * r); x <= static_cast<int>(c.x + to * r) + 1;
                 ++x) {
                if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
                const float d = std::hypot(x + 0.5f - c.x, y + 0.5f - cy) / r;
                if (d < from || d > to) continue;
                const size_t i = static_cast<size_t>((y * kW + x) * 4);
                out.push_back(toLab(pixels_[i], pixels_[i + 1], pixels_[i + 2]));
            }
        EXPECT_GT(out.size(), 10u) << ball.name() << " is too small on the screen";
        return out;
    }
    static Lab mean(const std::vector<Lab>& v) {
        Lab m{0, 0, 0};
        for (const Lab& p : v) m = {m.l + p.l, m.a + p.a, m.b + p.b};
        const double n = static_cast<double>(std::max<size_t>(v.size(), 1));
        return {m.l / n, m.a / n, m.b / n};
    }
    /// The lightness of the darkest tenth of a band.
    static double darkest(std::vector<Lab> v) {
        std::sort(v.begin(), v.end(), [](const Lab& p, const Lab& q) { return p.l < q.l; });
        return v.empty() ? 0.0 : v[v.size() / 10].l;
    }
    /// How far apart a ball and the bar around it look: its body's colour difference from
    /// what lies just outside it, or, where that is small, how much darker its edge is than
    /// the bar (a dark outline reads as the ball's edge whatever their hues).
    double apart(const SceneObject& ball) const {
        const Lab around = mean(band(ball, 1.1f, 1.4f));
        const double body = deltaE(mean(band(ball, 0.0f, 0.6f)), around);
        const double outline = around.l - darkest(band(ball, 0.75f, 1.0f));
        return std::max(body, outline);
    }
    void lookless() {
        for (SceneObject* ball : {refs_.ballLeft, refs_.ballRight}) {
            auto* look = ball->get<DrawLook>();
            look->outline = {0, 0, 0, 0};
            look->core = 0.0f;
        }
        engine_->scene().find("RunLooks")->setActive(false);
        for (auto* cube : refs_.mapManager->getInChildren<game::MapCubeFactory>()->mapCubes)
            cube->object().get<DrawLook>()->recolor = false;
    }

    static inline windowtest::GlTestContext gl_;
    std::unique_ptr<Engine> engine_;
    game::SceneRefs refs_;
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<uint8_t> pixels_;
};

// Each ball stands out from the bar it rides by at least this much (CIE76 units, or L* for
// the outline; about 2.3 is just noticeable, 25 reads as another colour at a glance), on
// every level colour with every kit.
constexpr double kApart = 25.0;

TEST_F(BallContrastTest, EveryBallStandsOutFromItsBarOnEveryLevelWithEveryKit) {
    rideTheFirstBars();
    const char* sheet = std::getenv("DUOHOP_LEVEL_SHEET");
    double worst = 1e9;
    for (int kit = 0; kit < kKits; ++kit) {
        wear(kit);
        for (int level = 0; level < 16; ++level) {
            showLevel(level);
            draw();
            for (const SceneObject* ball : {refs_.ballLeft, refs_.ballRight}) {
                const double d = apart(*ball);
                worst = std::min(worst, d);
                EXPECT_GE(d, kApart)
                    << ball->name() << " with kit " << kit << " on level " << level;
            }
            if (sheet && kit == 0) {
                std::string png, error;
                ASSERT_TRUE(encodePng(kW, kH, pixels_, {}, png, error)) << error;
                std::ofstream(std::string(sheet) + "/level-" + std::to_string(level) + ".png",
                              std::ios::binary)
                    << png;
            }
        }
    }
    std::printf("closest ball to its bar: %.1f\n", worst);
}

// Without the ring and the core the same measure finds balls that hide in their bars: the
// measure sees the fault the looks mend.
TEST_F(BallContrastTest, WithoutTheRingAndCoreSomeBallsHideInTheirBars) {
    rideTheFirstBars();
    lookless();
    double worst = 1e9;
    for (int kit = 0; kit < kKits; ++kit) {
        wear(kit);
        for (int level = 0; level < 16; ++level) {
            showLevel(level);
            draw();
            for (const SceneObject* ball : {refs_.ballLeft, refs_.ballRight})
                worst = std::min(worst, apart(*ball));
        }
    }
    std::printf("closest ball to its bar without the looks: %.1f\n", worst);
    EXPECT_LT(worst, kApart);
}

}  // namespace
