#pragma once
/// Camera component and its maths, computed without GL. The camera looks along its local +z
/// (forward), with +x to the right and +y up. Screen points are pixels from the bottom-left;
/// the z of a screen or viewport point is the distance in front of the camera along forward.
/// Viewport coordinates run 0..1 across the camera's viewport rectangle.

#include <glm/mat4x4.hpp>

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5.0f;  ///< half the view height in world units (orthographic)
    float nearClip = 0.3f;
    float farClip = 400.0f;
    Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};  ///< fractions of the screen
    ColorF background{0.02f, 0.01f, 0.06f, 1.0f};

    /// Pixel size of the screen the camera draws to. The engine hands its screen size to its
    /// main camera; any other camera keeps what it was given (1080 × 1920 until then).
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 size) { screenSize_ = size; }
    float aspect() const;

    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 viewportToScreenPoint(Vec3 viewport) const;

    /// World origin and unit direction of the ray through a screen point.
    void screenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

    /// OpenGL-style matrices for the renderer. The world is left-handed (z forward), so the
    /// view matrix mirrors z: front faces come out clockwise in clip space.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;

private:
    void basis(Vec3& right, Vec3& up, Vec3& forward) const;
    Vec2 screenSize_{1080.0f, 1920.0f};
};

}  // namespace engine
