#pragma once
/// Seeded random numbers. The same seed gives the same sequence on every platform
/// (the draw is our own rejection sampling, not a library distribution).

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint32_t seed = 1) : gen_(seed) {}
    void reseed(uint32_t seed) { gen_.seed(seed); }
    /// Uniform integer in the half-open range [minInclusive, maxExclusive); returns
    /// minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// Uniform float in [0, 1).
    float value();

private:
    std::mt19937 gen_;
};

}  // namespace engine
