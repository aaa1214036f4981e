#pragma once
/// Seeded random numbers. The same seed gives the same sequence on every platform
/// (the draw is our own rejection sampling, not a library distribution).

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint32_t seed = 1) : seed_(seed), gen_(seed) {}
    /// Starts the sequence of `seed` again; `seed()` still tells the first one.
    void reseed(uint32_t seed) { gen_.seed(seed); }
    /// The seed the draws were made with (the run's launch seed), whatever reseeded them since.
    uint32_t seed() const { return seed_; }
    /// Uniform integer in the half-open range [minInclusive, maxExclusive); returns
    /// minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// Uniform float in [0, 1).
    float value();

private:
    uint32_t seed_;
    std::mt19937 gen_;
};

}  // namespace engine
