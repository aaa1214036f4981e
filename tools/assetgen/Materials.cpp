#include "Materials.h"

#include <cstdio>
#include <string>

#include "Palette.h"

namespace assetgen {

namespace {

std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(v));
    return buf;
}

std::string colorLine(const char* key, Rgba c, bool alpha) {
    std::string s = std::string(key) + " " + num(c.r) + " " + num(c.g) + " " + num(c.b);
    if (alpha) s += " " + num(c.a);
    return s + "\n";
}

Rgba scaled(Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

std::string ballMaterial(const char* kit, const char* side, Rgba color, int id) {
    std::string s = "# Ball kit " + std::to_string(id) + " (" + kit + "), " + side + " ball\n";
    s += "shader lit\n";
    s += colorLine("color", color, true);
    // A share of self-light keeps the ball bright against the dark scene on its unlit side.
    s += colorLine("emission", scaled(color, 0.35f), false);
    s += "shininess 72\n";
    s += "texture Textures/Balls/ball_" + std::to_string(id) + "\n";
    return s;
}

}  // namespace

void writeMaterials(AssetWriter& out) {
    const auto& kits = ballKits();
    for (int i = 0; i < kKitCount; ++i) {
        const auto& k = kits[static_cast<size_t>(i)];
        out.material("Materials/Balls/Left/left_" + std::to_string(i),
                     ballMaterial(k.name, "left", k.left, i));
        out.material("Materials/Balls/Right/right_" + std::to_string(i),
                     ballMaterial(k.name, "right", k.right, i));
    }

    // Neon materials glow in their own colour: emission scales the colour (white = full glow),
    // so a cube recoloured per level keeps glowing in the new colour.
    out.material("Materials/Track/cube",
                 "# Track cube: recoloured per level on each cube's own instance\n"
                 "shader neon\n" +
                     colorLine("color", kTrackBlue, true) + "emission 1 1 1\nshininess 16\n");
    out.material("Materials/Track/runway",
                 "# Start runway under each ball: a dim glow that does not compete with the track\n"
                 "shader neon\n"
                 "color 0.3 0.22 0.6 1\n"
                 "emission 0.3 0.3 0.3\n"
                 "shininess 8\n");
    // A small lit gem rather than a neon bar: hot neon edges would wash its gold out to white.
    out.material("Materials/Bonus/bonus",
                 "# Spinning bonus item\n"
                 "shader lit\n" +
                     colorLine("color", kGold, true) + "emission 0.42 0.26 0.03\nshininess 96\n");
    out.material("Materials/Scene/edge",
                 "# Small scene markers\n"
                 "shader unlit\n"
                 "color 0.55 0.45 1 0.5\n"
                 "emission 0 0 0\n"
                 "shininess 1\n");
}

}  // namespace assetgen
