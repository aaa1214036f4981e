// Camera maths: world, screen and viewport conversions for perspective and orthographic views.

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"

namespace engine {
namespace {

// Checks the camera's conversions in three ways: against each other as round trips, against
// trigonometry in the camera's own axes, and against the projection and view matrices the renderer
// uses. The fixture poses one camera on a portrait screen, and inView() turns world points into
// right, up and forward distances, so that expected values can be written as half the view's
// height or width at a distance. Most comparisons go through expectNear(), which checks the three
// components separately under one tolerance.
void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// GoogleTest builds a new fixture for each test, so changes to the projection, field of view or
// viewport don't carry over to the next one. Within a test they do persist, which is why loops set
// the value they vary at the top of each pass. camera_ points into the scene of engine_ and must
// not outlive it.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        EngineConfig config;
        config.screenSize = {1080, 1920};
        engine_ = std::make_unique<Engine>(std::move(config));
        SceneObject& o = engine_->scene().create("camera");
        // Behind and above the balls, pitched down, as the game frames the tracks.
        o.setPosition({1, 9, -12});
        o.setRotation(glm::angleAxis(glm::radians(25.0f), Vec3(1, 0, 0)));
        camera_ = &o.add<Camera>();
        engine_->setMainCamera(camera_);
    }
    // Local +z is ahead. With the 25° pitch this is about (0, -0.42, 0.91), so a positive angle
    // about x looks down.
    Vec3 forward() const { return camera_->object().rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return camera_->object().rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return camera_->object().rotation() * Vec3(0, 1, 0); }
    /// The point in view-space coordinates (right, up, forward) relative to the camera.
    Vec3 inView(Vec3 world) const {
        // The three axes are perpendicular unit vectors, so the dot products undo the camera's
        // rotation without a matrix from the code under test.
        const Vec3 d = world - camera_->object().position();
        return {glm::dot(d, right()), glm::dot(d, up()), glm::dot(d, forward())};
    }

    std::unique_ptr<Engine> engine_;
    Camera* camera_ = nullptr;
};

TEST_F(CameraTest, ConversionsRoundTrip) {
    const Vec3 worlds[] = {{0, 0, 0}, {-3.75f, 0.25f, 8}, {3.75f, 2, 30}, {10, -4, 60}};
    // Pixels in x and y, distance ahead in z. The set includes two opposite corners and the centre
    // of the 1080 × 1920 screen.
    const Vec3 screens[] = {{0, 0, 5}, {540, 960, 1}, {1080, 1920, 40}, {200, 1500, 12.5f}};
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        camera_->orthographic = ortho;
        for (Vec3 w : worlds) {
            expectNear(camera_->screenToWorldPoint(camera_->worldToScreenPoint(w)), w);
            expectNear(camera_->viewportToWorldPoint(camera_->worldToViewportPoint(w)), w);
            const Vec3 vp = camera_->worldToViewportPoint(w);
            // Round trips alone would pass if both directions shared a mistake that cancels. This
            // ties the screen and viewport results together, and the next check ties their z to a
            // distance worked out independently.
            expectNear(camera_->worldToScreenPoint(w), camera_->viewportToScreenPoint(vp));
            EXPECT_NEAR(vp.z, inView(w).z, 1e-3f) << "z is the distance along forward";
        }
        for (Vec3 s : screens) {
            expectNear(camera_->worldToScreenPoint(camera_->screenToWorldPoint(s)), s);
            expectNear(camera_->viewportToScreenPoint(camera_->screenToViewportPoint(s)), s);
        }
    }
}

TEST_F(CameraTest, PointStraightAheadIsTheViewportCentre) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        camera_->orthographic = ortho;
        for (float d : {0.5f, 7.0f, 120.0f}) {
            const Vec3 p = camera_->object().position() + forward() * d;
            expectNear(camera_->worldToViewportPoint(p), {0.5f, 0.5f, d});
            // Pixel values are up to 1920 times the viewport values and their rounding error grows
            // alike, hence the looser tolerance.
            expectNear(camera_->worldToScreenPoint(p), {540, 960, d}, 1e-2f);  // pixels
        }
    }
}

TEST_F(CameraTest, LeftEdgeOfTheScreenOneUnitAhead) {
    const Vec3 p = camera_->screenToWorldPoint({0, 960, 1});
    // Half the view's height one unit ahead; times the aspect it is half the width. At a 60° field
    // of view that would be 0.577 high and 0.577 × 0.5625 = 0.325 wide.
    const float halfHeight = std::tan(glm::radians(camera_->fieldOfView) * 0.5f);
    const float aspect = 1080.0f / 1920.0f;
    expectNear(inView(p), {-halfHeight * aspect, 0, 1});
    // The renderer's matrices put the same point on the left edge of clip space.
    const glm::vec4 clip = camera_->projectionMatrix() * camera_->viewMatrix() * glm::vec4(p, 1);
    EXPECT_NEAR(clip.x / clip.w, -1.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.w, 1.0f, 1e-4f) << "clip w is the distance in front";
}

TEST_F(CameraTest, MatricesAgreeWithTheViewportMaths) {
    const Vec3 worlds[] = {{-3.75f, 0.25f, 8}, {3.75f, 2, 30}, {0, 12, 5}};
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        camera_->orthographic = ortho;
        const glm::mat4 vp = camera_->projectionMatrix() * camera_->viewMatrix();
        for (Vec3 w : worlds) {
            const glm::vec4 clip = vp * glm::vec4(w, 1);
            const Vec3 v = camera_->worldToViewportPoint(w);
            // Clip space runs from -1 to 1 and the viewport from 0 to 1, so -1 maps to 0 and 1 to
            // 1. The division by w matters for perspective; an orthographic projection leaves w at
            // 1.
            EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, v.x, 1e-4f);
            EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, v.y, 1e-4f);
        }
    }
}

TEST_F(CameraTest, FieldOfViewSetsTheVisibleHeight) {
    for (float fov : {30.0f, 60.0f, 90.0f}) {
        SCOPED_TRACE(fov);
        camera_->fieldOfView = fov;
        for (float d : {1.0f, 10.0f}) {
            // Top centre of the screen: half the view height above the axis at distance d.
            const Vec3 top = inView(camera_->screenToWorldPoint({540, 1920, d}));
            // The height grows in step with the distance: 90° at distance 10 gives 10 × tan 45° =
            // 10.
            expectNear(top, {0, d * std::tan(glm::radians(fov) * 0.5f), d});
        }
    }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeightAtAnyDistance) {
    camera_->orthographic = true;
    for (float size : {2.0f, 5.0f, 12.0f}) {
        SCOPED_TRACE(size);
        camera_->orthographicSize = size;
        for (float d : {1.0f, 50.0f}) {
            // The distance appears in z alone. Size 5 puts the top edge at 5 and the right edge at
            // 5 × 0.5625 = 2.8125, both at 1 and at 50 units ahead.
            expectNear(inView(camera_->screenToWorldPoint({540, 1920, d})), {0, size, d});
            expectNear(inView(camera_->screenToWorldPoint({1080, 960, d})),
                       {size * 1080.0f / 1920.0f, 0, d});
        }
    }
}

TEST_F(CameraTest, AspectFollowsTheScreenAndTheViewport) {
    struct Case {
        const char* what;
        Vec2 engineScreen;
        Vec2 own;  ///< zero: the camera is the engine's main camera
        Rect viewport;
        float aspect;
    };
    const Case cases[] = {
        {"portrait engine screen", {1080, 1920}, {0, 0}, {0, 0, 1, 1}, 1080.0f / 1920.0f},
        {"landscape engine screen", {1920, 1080}, {0, 0}, {0, 0, 1, 1}, 1920.0f / 1080.0f},
        {"another camera keeps its own", {1080, 1920}, {800, 600}, {0, 0, 1, 1}, 800.0f / 600.0f},
        {"half-width viewport", {1080, 1920}, {0, 0}, {0.5f, 0, 0.5f, 1}, 540.0f / 1920.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool main = c.own.x == 0;
        // The cases share one camera, so its role is set anew each time. The engine's size is set
        // after the camera's own, so the 800 × 600 case would fail if a resize reached a camera
        // that isn't the main one.
        engine_->setMainCamera(main ? camera_ : nullptr);
        if (!main) camera_->setScreenSize(c.own);
        engine_->setScreenSize(c.engineScreen);
        camera_->viewport = c.viewport;
        EXPECT_NEAR(camera_->aspect(), c.aspect, 1e-6f);
        const Vec2 screen = main ? c.engineScreen : c.own;
        EXPECT_EQ(camera_->screenSize(), screen);
        // The viewport's right edge on screen is the right edge of the visible cone.
        const Vec3 edgeScreen{(c.viewport.x + c.viewport.width) * screen.x,
                              (c.viewport.y + c.viewport.height * 0.5f) * screen.y, 1};
        const float halfHeight = std::tan(glm::radians(camera_->fieldOfView) * 0.5f);
        // The field of view fixes the height and the aspect sets the width. For the half-width
        // viewport the edge is at pixel (0.5 + 0.5) × 1080 = 1080, yet it lies just 0.28125
        // half-heights right of the axis, because the viewport has its own centre.
        expectNear(inView(camera_->screenToWorldPoint(edgeScreen)), {halfHeight * c.aspect, 0, 1});
    }
}

TEST_F(CameraTest, RayThroughAScreenPoint) {
    const Vec2 centre{540, 960};
    Vec3 origin, dir;
    camera_->screenPointToRay(centre, origin, dir);
    expectNear(origin, camera_->object().position());
    expectNear(dir, forward());

    const Vec2 corner{0, 0};
    camera_->screenPointToRay(corner, origin, dir);
    EXPECT_NEAR(glm::length(dir), 1.0f, 1e-5f);
    // Any point along the ray must project back to the pixel it was cast through; ten units is an
    // arbitrary distance.
    const Vec3 along = origin + dir * 10.0f;
    const Vec3 back = camera_->worldToScreenPoint(along);
    EXPECT_NEAR(back.x, corner.x, 1e-2f);
    EXPECT_NEAR(back.y, corner.y, 1e-2f);

    camera_->orthographic = true;
    camera_->screenPointToRay(corner, origin, dir);
    // Orthographic rays are parallel, so the pixel shifts the origin instead of the direction.
    // Pixel (0, 0) is the bottom left corner, hence both offsets are negative.
    expectNear(dir, forward());
    const Vec3 o = inView(origin);
    EXPECT_NEAR(o.x, -camera_->orthographicSize * camera_->aspect(), 1e-3f);
    EXPECT_NEAR(o.y, -camera_->orthographicSize, 1e-3f);
}

}  // namespace
}  // namespace engine
