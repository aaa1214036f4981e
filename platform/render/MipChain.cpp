/*
 * Shrinks an RGBA8 image by averaging blocks of source texels into a newly allocated image,
 * channel by channel.
 */
#include "platform/render/MipChain.h"

#include <algorithm>

namespace engine {

std::vector<uint8_t> halveRgba(const uint8_t* rgba, int width, int height) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    auto at = [&](int x, int y, int c) {
        return static_cast<unsigned>(
            rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                     4 +
                 static_cast<size_t>(c)]);
    };
    for (int y = 0; y < h; ++y) {
        // The clamp matters at height 1: y0 and y1 are both 0, so the single row counts twice and
        // the divisor 4 still fits.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            uint8_t* d =
                &out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                     4];
            // Adding 2 before the division rounds to nearest: 0, 0, 1, 1 gives (2 + 2) / 4 = 1.
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<uint8_t>(
                    (at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) / 4);
        }
    }
    return out;
}

}  // namespace engine
