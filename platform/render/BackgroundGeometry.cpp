#include "platform/render/BackgroundGeometry.h"

namespace engine {

namespace {

/// The ray through `uv` from the near plane to the far one.
glm::vec3 rayThrough(const glm::mat4& inv, glm::vec2 uv) {
    const glm::vec2 ndc = uv * 2.0f - 1.0f;
    const glm::vec4 nearP = inv * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 farP = inv * glm::vec4(ndc, 1.0f, 1.0f);
    return glm::vec3(farP) / farP.w - glm::vec3(nearP) / nearP.w;
}

}  // namespace

BackgroundGeometry BackgroundGeometry::of(const glm::mat4& inv) {
    BackgroundGeometry g;
    g.rayOrigin = rayThrough(inv, {0.0f, 0.0f});
    g.rayU = rayThrough(inv, {1.0f, 0.0f}) - g.rayOrigin;
    g.rayV = rayThrough(inv, {0.0f, 1.0f}) - g.rayOrigin;

    // The screen's corners in order, cut by the line where the ray's height is 0. Both
    // polygons take the same cut points, so their shared edge leaves no pixel out or twice.
    constexpr std::array<glm::vec2, 4> screen{
        {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};
    float height[4];
    for (int i = 0; i < 4; ++i) height[i] = g.rayAt(screen[static_cast<size_t>(i)]).y;
    auto add = [](ScreenPolygon& p, glm::vec2 c) { p.corners[static_cast<size_t>(p.count++)] = c; };
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const glm::vec2 a = screen[static_cast<size_t>(i)], b = screen[static_cast<size_t>(j)];
        const float ha = height[i], hb = height[j];
        add(ha >= 0.0f ? g.sky : g.ground, a);
        if ((ha >= 0.0f) != (hb >= 0.0f)) {
            const glm::vec2 cut = a + (b - a) * (ha / (ha - hb));
            add(g.sky, cut);
            add(g.ground, cut);
        }
    }
    // A polygon that only touches the horizon at a corner or two covers no pixel.
    if (g.sky.count < 3) g.sky.count = 0;
    if (g.ground.count < 3) g.ground.count = 0;
    return g;
}

}  // namespace engine
