#pragma once
/// Where the background's sky and ground lie on the screen, computed once a frame without GL.
/// The view ray through a point of the screen is affine in its uv (0..1, from the bottom-left)
/// for perspective and orthographic cameras alike, so it is given as three vectors; the
/// horizon, where the ray is level, is a straight line that cuts the screen into a convex
/// polygon of sky and one of ground (either may be empty). The renderer draws each with its
/// own shader, so neither shades the other's side.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

struct ScreenPolygon {
    std::array<glm::vec2, 5> corners{};  ///< screen uv, in order round the polygon
    int count = 0;                       ///< 0 (empty) or 3..5
};

struct BackgroundGeometry {
    /// The (unnormalised) view ray at uv (0, 0), and its change from u = 0 to 1 and v = 0 to 1.
    glm::vec3 rayOrigin{0.0f}, rayU{0.0f}, rayV{0.0f};
    ScreenPolygon sky;     ///< where the ray points up or level
    ScreenPolygon ground;  ///< where it points down

    /// From the inverse of the camera's projection × view.
    static BackgroundGeometry of(const glm::mat4& inverseViewProjection);
    glm::vec3 rayAt(glm::vec2 uv) const { return rayOrigin + uv.x * rayU + uv.y * rayV; }
};

}  // namespace engine
