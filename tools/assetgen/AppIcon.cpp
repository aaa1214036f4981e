// The game's own icon for desktops and launchers: two glowing balls on two neon tracks that run
// into the distance, on a dark rounded square. Drawn afresh at each size so small ones stay crisp.
#include <algorithm>
#include <cmath>

#include "Palette.h"
#include "Sprites.h"

namespace assetgen {

namespace {

constexpr int kSizes[] = {48, 64, 128, 192, 256, 512};

Raster appIcon(int size) {
    const float s = static_cast<float>(size);
    Raster r(size, size);
    auto px = [s](auto unit) { return [=](V2 p) { return unit(p / s) * s; }; };

    // Night sky to deep violet, lighter at the horizon.
    const auto tile = px([](V2 p) { return sdfRoundBox(p, {0.5f, 0.5f}, {0.47f, 0.47f}, 0.19f); });
    r.fill(tile, [s](V2 p) {
        const float t = std::clamp(p.y / s, 0.0f, 1.0f);
        const float h = std::exp(-std::pow((t - 0.36f) / 0.16f, 2.0f));
        return rgba(0.05f + 0.22f * h, 0.03f + 0.05f * h, 0.14f + 0.20f * h + 0.06f * t);
    });

    // Two tracks converging on the horizon, each a pair of bars.
    const BallKitLook& kit = ballKits()[0];
    const V2 vanish{0.5f, 0.34f};
    const float lanes[2] = {0.27f, 0.73f};
    const Rgba colours[2] = {kit.left, kit.right};
    for (int side = 0; side < 2; ++side) {
        const V2 foot{lanes[side], 0.97f};
        auto bar = px([=](V2 p) {
            const V2 dir = glm::normalize(foot - vanish);
            const float along = glm::dot(p - vanish, dir);
            const float halfWidth = 0.004f + 0.075f * std::clamp(along / 0.65f, 0.0f, 1.0f);
            return sdfSegment(p, vanish + dir * 0.02f, foot, 0.0f) - halfWidth;
        });
        Rgba glow = colours[side];
        glow.a = 0.55f;
        r.glow(bar, glow, s * 0.05f);
        r.fill(bar, colours[side]);
        r.fill(px([=](V2 p) {
                   const V2 dir = glm::normalize(foot - vanish);
                   return sdfSegment(p, vanish + dir * 0.05f, foot, 0.0f) -
                          0.022f * std::clamp(glm::dot(p - vanish, dir) / 0.65f, 0.0f, 1.0f);
               }),
               rgba(1, 1, 1, 0.7f));
    }

    // The balls, mid-hop above their tracks, each with a soft shadow and a highlight.
    const V2 balls[2] = {{0.33f, 0.62f}, {0.67f, 0.55f}};
    for (int side = 0; side < 2; ++side) {
        const V2 c = balls[side];
        const float radius = 0.105f;
        auto ball = px([=](V2 p) { return sdfCircle(p, c, radius); });
        Rgba halo = colours[side];
        halo.a = 0.8f;
        r.glow(ball, halo, s * 0.06f);
        r.fill(ball, [=](V2 p) {
            const V2 q = (p / s - c) / radius;
            const float light =
                std::clamp(1.0f - glm::length(q - V2(-0.35f, -0.4f)) * 0.55f, 0.0f, 1.0f);
            const Rgba base = colours[side];
            return rgba(base.r * 0.55f + light * 0.5f, base.g * 0.55f + light * 0.5f,
                        base.b * 0.55f + light * 0.5f);
        });
    }
    r.mask([&](V2 p) { return std::clamp(0.5f - tile(p), 0.0f, 1.0f); });
    return r;
}

}  // namespace

void writeAppIcon(TaskList& jobs, AssetWriter& out) {
    for (int size : kSizes)
        jobs.add([&out, size] { out.png("Icons/duohop_" + std::to_string(size), appIcon(size)); });
}

}  // namespace assetgen
