#pragma once
/// Signed distance functions for the 2D shapes the sprites are drawn from. Distances are in
/// the caller's units (pixels here); negative inside. Combine with sdfUnion/sdfCut.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace assetgen {

using V2 = glm::vec2;

inline float sdfCircle(V2 p, V2 c, float r) {
    return glm::length(p - c) - r;
}

inline float sdfEllipse(V2 p, V2 c, V2 radii) {
    // Scaled-circle approximation: exact on the axes, close enough for small icon parts.
    V2 q = (p - c) / radii;
    return (glm::length(q) - 1.0f) * std::min(radii.x, radii.y);
}

/// Box centred at `c` with half extents `half`, corners rounded by `r` (r ≤ min(half)).
inline float sdfRoundBox(V2 p, V2 c, V2 half, float r) {
    V2 q = glm::abs(p - c) - half + V2(r);
    return glm::length(glm::max(q, V2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

/// Capsule around the segment a-b with radius r.
inline float sdfSegment(V2 p, V2 a, V2 b, float r) {
    V2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

inline float sdfRing(V2 p, V2 c, float radius, float halfThickness) {
    return std::abs(glm::length(p - c) - radius) - halfThickness;
}

/// Arc of a ring with round caps: centre c, radius ra, half thickness rb; the arc spans
/// `halfAperture` radians either side of the direction `dirAngle` (radians, 0 = +x, CCW in
/// a y-down image means clockwise on screen).
inline float sdfArc(V2 p, V2 c, float dirAngle, float halfAperture, float ra, float rb) {
    V2 d = p - c;
    // Rotate so the arc's middle lies along +y.
    float rot = 1.5707963f - dirAngle;
    float cs = std::cos(rot), sn = std::sin(rot);
    V2 q{cs * d.x - sn * d.y, sn * d.x + cs * d.y};
    q.x = std::abs(q.x);
    V2 sc{std::sin(halfAperture), std::cos(halfAperture)};
    float dist =
        (sc.y * q.x > sc.x * q.y) ? glm::length(q - sc * ra) : std::abs(glm::length(q) - ra);
    return dist - rb;
}

/// Any simple polygon (either winding), `n` vertices.
inline float sdfPolygon(V2 p, const V2* v, size_t n) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        V2 e = v[j] - v[i];
        V2 w = p - v[i];
        V2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
inline float sdfPolygon(V2 p, std::initializer_list<V2> v) {
    return sdfPolygon(p, v.begin(), v.size());
}
inline float sdfPolygon(V2 p, const std::vector<V2>& v) {
    return sdfPolygon(p, v.data(), v.size());
}

/// Regular star with `points` tips, outer radius ro, inner radius ri, first tip pointing up.
inline std::vector<V2> starPolygon(V2 c, int points, float ro, float ri) {
    std::vector<V2> v;
    for (int i = 0; i < points * 2; ++i) {
        float a = -1.5707963f + static_cast<float>(i) * 3.14159265f / static_cast<float>(points);
        float r = (i % 2 == 0) ? ro : ri;
        v.push_back(c + V2(std::cos(a), std::sin(a)) * r);
    }
    return v;
}

inline float sdfUnion(float a, float b) {
    return std::min(a, b);
}
/// `a` with `b` cut away.
inline float sdfCut(float a, float b) {
    return std::max(a, -b);
}

}  // namespace assetgen
