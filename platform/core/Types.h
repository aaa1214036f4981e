#pragma once
/// Basic value types shared by the engine and the game: vectors, colours, screen rectangles.
/// World units; x to the right, y up, z forward along the tracks.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

/// RGBA colour, each channel 0..1.
struct ColorF {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(const ColorF&, const ColorF&) = default;
};

/// RGBA colour, each channel 0..255.
struct ColorBytes {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    /// Each channel divided by 255.
    ColorF toColorF() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend bool operator==(const ColorBytes&, const ColorBytes&) = default;
};

/// Axis-aligned rectangle in pixels, origin bottom-left unless stated otherwise.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

}  // namespace engine
