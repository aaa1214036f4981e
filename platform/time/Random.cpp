/*
 * Draws integers without modulo bias, and floats, from one shared generator.
 */
#include "platform/time/Random.h"

namespace engine {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // For a span of 10 the limit is 4294967290, so the top six values are redrawn.
    const uint64_t limit = (uint64_t{1} << 32) / span * span;  // reject the biased tail
    uint64_t r;
    do {
        r = gen_();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::value() {
    // 24 bits fit a float exactly, so rounding cannot produce 1.
    return static_cast<float>(gen_() >> 8) / static_cast<float>(1u << 24);
}

}  // namespace engine
