/*
 * Converts points between world, viewport and screen space and builds the matching view and
 * projection matrices. Both directions take the camera's axes from its object's rotation and scale
 * by the same half-extents, so each conversion undoes its counterpart as long as depth is kept in
 * z. World and screen points always meet in viewport space. Nothing is cached, so a changed field
 * or moved object counts from the next call.
 */
#include "platform/render/Camera.h"

#include "platform/core/StableMath.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/SceneObject.h"

namespace engine {

float Camera::aspect() const {
    const Vec2 s = screenSize();
    const float w = s.x * viewport.width, h = s.y * viewport.height;
    // A full 1080 × 1920 view gives 0.5625; a view with no height gives 1 instead of dividing by
    // zero.
    return h > 0 ? w / h : 1.0f;
}

void Camera::basis(Vec3& right, Vec3& up, Vec3& forward) const {
    const Quat q = object().rotation();
    right = q * Vec3(1, 0, 0);
    up = q * Vec3(0, 1, 0);
    forward = q * Vec3(0, 0, 1);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 right, up, fwd;
    basis(right, up, fwd);
    const Vec3 d = world - object().position();
    const float vx = glm::dot(d, right), vy = glm::dot(d, up), vz = glm::dot(d, fwd);
    float nx, ny;  // -1..1 across the view
    if (orthographic) {
        nx = vx / (orthographicSize * aspect());
        ny = vy / orthographicSize;
    } else {
        // Half the view's height at depth 1. At 60 degrees t is about 0.577, so a point 10 ahead
        // and 5.77 up lands on the top edge, y = 1. Behind the camera vz is negative and flips x
        // and y, so check z before using them.
        const float t = stable::tan(glm::radians(fieldOfView) * 0.5f);
        nx = vx / (vz * t * aspect());
        ny = vy / (vz * t);
    }
    return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, vz};
}

Vec3 Camera::viewportToWorldPoint(Vec3 vp) const {
    Vec3 right, up, fwd;
    basis(right, up, fwd);
    const float nx = vp.x * 2.0f - 1.0f, ny = vp.y * 2.0f - 1.0f;
    float vx, vy;
    if (orthographic) {
        vx = nx * orthographicSize * aspect();
        vy = ny * orthographicSize;
    } else {
        const float t = stable::tan(glm::radians(fieldOfView) * 0.5f);
        vx = nx * vp.z * t * aspect();
        vy = ny * vp.z * t;
    }
    return object().position() + right * vx + up * vy + fwd * vp.z;
}

Vec3 Camera::viewportToScreenPoint(Vec3 vp) const {
    const Vec2 s = screenSize();
    // With viewport x and width both 0.5 on 1080 pixels, vp.x = 0.5 gives 810.
    return {(viewport.x + vp.x * viewport.width) * s.x, (viewport.y + vp.y * viewport.height) * s.y,
            vp.z};
}

Vec3 Camera::screenToViewportPoint(Vec3 sp) const {
    const Vec2 s = screenSize();
    const float w = s.x * viewport.width, h = s.y * viewport.height;
    return {(sp.x - viewport.x * s.x) / w, (sp.y - viewport.y * s.y) / h, sp.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

void Camera::screenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
    Vec3 right, up, fwd;
    basis(right, up, fwd);
    if (orthographic) {
        origin = screenToWorldPoint({screen.x, screen.y, 0.0f});
        direction = fwd;
    } else {
        origin = object().position();
        // Depth 1, because at depth 0 every perspective point falls on the camera itself, leaving
        // no direction to normalise.
        direction = glm::normalize(screenToWorldPoint({screen.x, screen.y, 1.0f}) - origin);
    }
}

glm::mat4 Camera::viewMatrix() const {
    Vec3 right, up, fwd;
    basis(right, up, fwd);
    const Vec3 p = object().position();
    // Rows: right, up, -forward (GL looks down -z).
    glm::mat4 m(1.0f);
    // glm indexes column first, so m[0][0], m[1][0], m[2][0] run along one row.
    m[0][0] = right.x;
    m[1][0] = right.y;
    m[2][0] = right.z;
    m[0][1] = up.x;
    m[1][1] = up.y;
    m[2][1] = up.z;
    m[0][2] = -fwd.x;
    m[1][2] = -fwd.y;
    m[2][2] = -fwd.z;
    m[3][0] = -glm::dot(right, p);
    m[3][1] = -glm::dot(up, p);
    m[3][2] = glm::dot(fwd, p);
    return m;
}

glm::mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect();
        return glm::ortho(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

}  // namespace engine
