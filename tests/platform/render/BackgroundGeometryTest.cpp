// The background's view rays and its cut at the horizon, against the camera's own matrices.

#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/BackgroundGeometry.h"
#include "platform/render/Camera.h"

namespace engine {
namespace {

// Checks the background's view rays and its sky and ground polygons for five camera poses, with a
// fresh engine per pose. The inverse of the camera's view-projection matrix feeds both sides: the
// geometry under test, and the rays the test unprojects itself as the reference. The polygons are
// then judged twice, by their summed area and by sample points, since a gap and an overlap of
// equal size would cancel in the area alone.
struct View {
    const char* name;
    float pitchDegrees;  ///< down is positive
    float rollDegrees;
    bool orthographic;
    bool sky, ground;  ///< which sides show
};

// Pitched down as the game frames its tracks; steeply down; up; rolled, so that the horizon
// runs across the screen at a slant; orthographic, whose rays all point the same way.
const View kViews[] = {
    {"game", 25.0f, 0.0f, false, true, true},         {"down", 80.0f, 0.0f, false, false, true},
    {"up", -60.0f, 0.0f, false, true, false},         {"rolled", 20.0f, 35.0f, false, true, true},
    {"orthographic", 10.0f, 0.0f, true, false, true},
};

// Shoelace formula. The unit square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2, halved
// to 1. The absolute value makes the winding irrelevant, and an empty polygon gives 0 without
// reaching the modulo by its count.
double area(const ScreenPolygon& p) {
    double a = 0.0;
    for (int i = 0; i < p.count; ++i) {
        const glm::vec2 u = p.corners[static_cast<size_t>(i)];
        const glm::vec2 v = p.corners[static_cast<size_t>((i + 1) % p.count)];
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return std::abs(a) * 0.5;
}

/// Strictly inside a convex polygon, either winding.
bool inside(const ScreenPolygon& p, glm::vec2 q) {
    int sign = 0;
    for (int i = 0; i < p.count; ++i) {
        const glm::vec2 u = p.corners[static_cast<size_t>(i)];
        const glm::vec2 v = p.corners[static_cast<size_t>((i + 1) % p.count)];
        const float cross = (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
        // So close to the edge's line, rounding could decide the sign, so this edge gets no vote.
        if (std::abs(cross) < 1e-6f) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    // An empty polygon passes the loop without a vote; the count keeps it from containing points
    // in views that show one side.
    return p.count >= 3;
}

TEST(BackgroundGeometryTest, RaysFollowTheCameraAndTheHorizonSplitsTheScreen) {
    for (const View& view : kViews) {
        SCOPED_TRACE(view.name);
        EngineConfig config;
        config.screenSize = {1080, 1920};
        Engine engine(std::move(config));
        SceneObject& o = engine.scene().create("camera");
        o.setPosition({1, 9, -12});
        // The right factor applies first: pitch about x, then roll about the world's z, which
        // slants the horizon.
        o.setRotation(glm::angleAxis(glm::radians(view.rollDegrees), Vec3(0, 0, 1)) *
                      glm::angleAxis(glm::radians(view.pitchDegrees), Vec3(1, 0, 0)));
        Camera& cam = o.add<Camera>();
        cam.orthographic = view.orthographic;
        engine.setMainCamera(&cam);
        const glm::mat4 inv = glm::inverse(cam.projectionMatrix() * cam.viewMatrix());
        const BackgroundGeometry g = BackgroundGeometry::of(inv);

        EXPECT_EQ(g.sky.count > 0, view.sky);
        EXPECT_EQ(g.ground.count > 0, view.ground);
        EXPECT_NEAR(area(g.sky) + area(g.ground), 1.0, 1e-5) << "the two cover the screen once";
        for (int y = 0; y <= 8; ++y) {
            for (int x = 0; x <= 8; ++x) {
                const glm::vec2 uv(static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f);
                const glm::vec2 ndc = uv * 2.0f - 1.0f;
                // Depths -1 and 1 give two points on one line of sight. Their difference is the
                // ray for both projections, once each is divided by its w.
                const glm::vec4 n = inv * glm::vec4(ndc, -1.0f, 1.0f);
                const glm::vec4 f = inv * glm::vec4(ndc, 1.0f, 1.0f);
                const glm::vec3 expected = glm::normalize(glm::vec3(f) / f.w - glm::vec3(n) / n.w);
                const glm::vec3 ray = glm::normalize(g.rayAt(uv));
                EXPECT_LT(glm::length(ray - expected), 1e-4f) << uv.x << ", " << uv.y;
                // Away from the horizon, each point lies in its own side's polygon only.
                const glm::vec2 q = glm::mix(glm::vec2(0.5f), uv, 0.98f);
                // The mix turned uv 0 into 0.01 and 1 into 0.99, so q stays off the screen's
                // border, which the polygons share. Rays within 0.001 of level are left unjudged.
                const float up = glm::normalize(g.rayAt(q)).y;
                if (up > 1e-3f) {
                    EXPECT_TRUE(inside(g.sky, q)) << q.x << ", " << q.y;
                    EXPECT_FALSE(inside(g.ground, q)) << q.x << ", " << q.y;
                } else if (up < -1e-3f) {
                    EXPECT_TRUE(inside(g.ground, q)) << q.x << ", " << q.y;
                    EXPECT_FALSE(inside(g.sky, q)) << q.x << ", " << q.y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace engine
