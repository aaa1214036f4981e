#pragma once
/// Deterministic white noise for the synthesised sounds, so every build writes the same bytes.

#include <cstdint>

namespace assetgen {

class Noise {
public:
    explicit Noise(uint32_t seed = 0x2545F491u) : state_(seed) {}
    /// Uniform in -1..1.
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state_;
};

}  // namespace assetgen
