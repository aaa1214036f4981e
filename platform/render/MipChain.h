#pragma once
/// Mipmap levels made on the CPU. A driver's own mipmap generation can be costly the first
/// time (a software rasteriser compiles a blit pipeline for it, hundreds of milliseconds at
/// start-up); the sprites are small, so a box filter here costs next to nothing.

#include <cstdint>
#include <vector>

namespace engine {

/// The next smaller level of an RGBA8 image (`width` × `height`, rows packed): each texel
/// the rounded mean of the 2 × 2 block above it, the last row or column reused where a size
/// is odd. The result is max(1, width / 2) × max(1, height / 2). Premultiplied texels stay
/// premultiplied.
std::vector<uint8_t> halveRgba(const uint8_t* rgba, int width, int height);

}  // namespace engine
