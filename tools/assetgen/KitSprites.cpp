// Kit previews (ball and neon-bar sprites) and the surface patterns the ball materials wear.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "Palette.h"
#include "Sprites.h"

namespace assetgen {

namespace {

using V3 = glm::vec3;
constexpr float kPi = 3.14159265f;

float fract(float v) {
    return v - std::floor(v);
}

/// Brightness (0.4..1) of a kit's pattern at a direction on the unit sphere. Every pattern
/// is lopsided about the x axis so the forward roll of the ball is visible.
float ballPattern(int kit, V3 d) {
    const float dark = 0.42f;
    auto band = [](float v, float half) {
        return std::clamp((half - std::abs(v)) * 60.0f + 0.5f, 0.0f, 1.0f);
    };
    switch (kit) {
        case 0:  // one wide belt
            return 1.0f - (1.0f - dark) * band(d.z, 0.16f);
        case 1:  // two crossing belts
            return 1.0f - (1.0f - dark) * std::max(band(d.z, 0.1f), band(d.y, 0.1f));
        case 2: {  // dots at the cube corners and faces
            static const std::array<V3, 14> dots = [] {
                std::array<V3, 14> v{};
                int n = 0;
                for (int i = 0; i < 8; ++i)
                    v[size_t(n++)] =
                        glm::normalize(V3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
                for (int a = 0; a < 3; ++a)
                    for (int s = -1; s <= 1; s += 2) {
                        V3 e(0.0f);
                        e[a] = float(s);
                        v[size_t(n++)] = e;
                    }
                return v;
            }();
            float best = 0.0f;
            for (const V3& c : dots) best = std::max(best, glm::dot(d, c));
            return best > 0.955f ? dark : 1.0f;
        }
        case 3:  // pinstripes
            return std::sin(d.z * kPi * 4.5f) > 0.55f ? dark : 1.0f;
        case 4: {  // segments around the z axis
            float phi = std::atan2(d.y, d.x);
            return int(std::floor((phi + kPi) / (kPi / 3.0f))) % 2 == 0 ? 1.0f : 0.62f;
        }
        default: {  // spiral
            float phi = std::atan2(d.y, d.x);
            float theta = std::acos(std::clamp(d.z, -1.0f, 1.0f));
            return fract(phi / (2.0f * kPi) * 2.0f + theta / kPi * 2.5f) < 0.28f ? dark : 1.0f;
        }
    }
}

/// Equirectangular surface: u runs round the y axis (u = atan2(z, x) / 2π + ½), v from the
/// top pole (row 0) to the bottom one — the sphere mesh's texture coordinates.
void ballTexture(AssetWriter& out, int kit) {
    const int w = 256, h = 128;
    Raster r(w, h);
    r.fill(
        [](V2) { return -1e9f; },
        [=](V2 p) {
            float phi = (p.x / float(w) - 0.5f) * 2.0f * kPi;
            float theta = p.y / float(h) * kPi;
            V3 d{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            float v = ballPattern(kit, d);
            return Rgba{v, v, v, 1};
        });
    out.png("Textures/Balls/ball_" + std::to_string(kit), r);
}

/// A lit, glowing ball as the shop shows it.
void ballSprite(AssetWriter& out, const std::string& path, Rgba color, int kit) {
    const int s = 256;
    const float radius = 96.0f;
    const V2 c{s * 0.5f, s * 0.5f};
    Raster r(s, s);
    auto disc = [=](V2 p) { return sdfCircle(p, c, radius); };
    r.glow(disc, Rgba{color.r, color.g, color.b, 0.5f}, 30.0f,
           Box::around(c, radius + 31, radius + 31));
    const V3 light = glm::normalize(V3(-0.45f, 0.65f, 0.62f));
    // Tilt the pattern so the preview shows it from an angle.
    const float tilt = 0.6f;
    r.fill(
        disc,
        [=](V2 p) {
            V2 q = (p - c) / radius;
            float z2 = std::max(0.0f, 1.0f - glm::dot(q, q));
            V3 n{q.x, -q.y, std::sqrt(z2)};
            V3 pd{n.x, n.y * std::cos(tilt) - n.z * std::sin(tilt),
                  n.y * std::sin(tilt) + n.z * std::cos(tilt)};
            float pattern = ballPattern(kit, pd);
            float diffuse = std::max(glm::dot(n, light), 0.0f);
            V3 h = glm::normalize(light + V3(0, 0, 1));
            float specular = std::pow(std::max(glm::dot(n, h), 0.0f), 48.0f);
            float rim = std::pow(1.0f - n.z, 2.5f);
            float k = pattern * (0.35f + 0.8f * diffuse);
            auto ch = [&](float base) {
                return std::min(1.0f, base * k + 0.75f * specular + base * rim * 0.7f);
            };
            return Rgba{ch(color.r), ch(color.g), ch(color.b), 1};
        },
        Box::around(c, radius + 1, radius + 1));
    out.png(path, r);
}

/// A white neon tube with its halo; the shop tints it with the kit colour.
Raster neonSprite() {
    const int w = 96, h = 384;
    Raster r(w, h);
    auto tube = [=](V2 p) {
        return sdfSegment(p, {w * 0.5f, 46.0f}, {w * 0.5f, h - 46.0f}, 14.0f);
    };
    r.glow(tube, Rgba{1, 1, 1, 0.6f}, 32.0f);
    r.fill(tube, [=](V2 p) {
        // Hot white centre line fading a little towards the tube's sides.
        float t = std::abs(p.x - w * 0.5f) / 14.0f;
        float v = 1.0f - 0.12f * t * t;
        return Rgba{v, v, v, 1};
    });
    return r;
}

}  // namespace

void writeKitSprites(TaskList& jobs, AssetWriter& out) {
    const auto& kits = ballKits();
    for (int i = 0; i < kKitCount; ++i) {
        const std::string id = std::to_string(i);
        jobs.add([&out, i] { ballTexture(out, i); });
        jobs.add([&out, &kits, i, id] {
            ballSprite(out, "balls/ballleft_" + id, kits[size_t(i)].left, i);
        });
        jobs.add([&out, &kits, i, id] {
            ballSprite(out, "balls/ballright_" + id, kits[size_t(i)].right, i);
        });
    }
    // Every kit's bar is the same white tube; the shop tints it.
    jobs.add([&out] {
        const Raster bar = neonSprite();
        for (int i = 0; i < kKitCount; ++i) {
            out.png("neons/neonleft_" + std::to_string(i), bar);
            out.png("neons/neonright_" + std::to_string(i), bar);
        }
    });
}

}  // namespace assetgen
