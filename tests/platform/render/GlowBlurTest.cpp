#include "platform/render/GlowBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// The bloom as two GPU passes would draw it: the glow halved into a near glow, then bilinear
// reads of the near glow (clamped to its edges) at the kernel's offsets.
std::vector<float> reference(const std::vector<uint8_t>& glow, int w, int h, const BloomKernel& k) {
    std::vector<float> near(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        s += glow[static_cast<size_t>(((2 * y + dy) * 2 * w + 2 * x + dx) * 4 + c)];
                near[static_cast<size_t>((y * w + x) * 4 + c)] = s / 4.0f;
            }
    auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return near[static_cast<size_t>((y * w + x) * 4 + c)];
    };
    auto bilinear = [&](float x, float y, int c) {  // in texels from a texel's centre
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        return (texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx) * (1 - fy) +
               (texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx) * fy;
    };
    std::vector<float> out(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                float v = k.centre * bilinear(fx, fy, c);
                for (float sx : {-1.5f, 1.5f})
                    for (float sy : {-1.5f, 1.5f}) v += k.diagonal * bilinear(fx + sx, fy + sy, c);
                for (float d : {-1.5f, 1.5f})
                    v += k.axis * (bilinear(fx + d, fy, c) + bilinear(fx, fy + d, c));
                for (float d : {-3.0f, 3.0f})
                    v += k.far * (bilinear(fx + d, fy, c) + bilinear(fx, fy + d, c));
                out[static_cast<size_t>((y * w + x) * 4 + c)] = std::min(v, 255.0f);
            }
    return out;
}

TEST(GlowBlur, MatchesTheTwoPassBloomAtAnySizeEdgesIncluded) {
    struct Case {
        int w, h;
    };
    std::mt19937 rng(7);
    GlowBlur blur;  // one blur for all sizes: its rows must follow each new size
    for (const Case c : {Case{67, 120}, Case{1, 1}, Case{2, 5}, Case{9, 4}, Case{67, 120}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> glow(static_cast<size_t>(4 * c.w * c.h * 4));
        // Dark with bright specks, as a glow is: sums run past 1 and must saturate.
        for (uint8_t& v : glow) v = rng() % 5 == 0 ? static_cast<uint8_t>(rng() % 256) : 0;
        std::vector<uint8_t> out(static_cast<size_t>(c.w * c.h * 4), 7);
        blur.run(glow.data(), c.w, c.h, kBloomKernel, out.data());
        const std::vector<float> want = reference(glow, c.w, c.h, kBloomKernel);
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (i % 4 == 3) {
                ASSERT_EQ(out[i], 255) << "the bloom is opaque";
                continue;
            }
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(out[i] - want[i]))));
        }
        EXPECT_LE(worst, 1) << "off by more than rounding";
    }
}

TEST(GlowBlur, ASingleBrightBlockSpreadsAsTheKernelSays) {
    // A kernel of distinct weights, so each offset shows which read it came from.
    const BloomKernel k{0.6f, 0.2f, 0.24f, 0.16f};
    const int w = 11, h = 11, cx = 5, cy = 5;
    std::vector<uint8_t> glow(static_cast<size_t>(4 * w * h * 4), 0);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            glow[static_cast<size_t>(((2 * cy + dy) * 2 * w + 2 * cx + dx) * 4)] = 255;  // red
    std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
    GlowBlur blur;
    blur.run(glow.data(), w, h, k, out.data());
    auto weight = [&](int ax, int ay) {  // of the near texel (ax, ay) away from the centre
        if (ax == 0 && ay == 0) return k.centre;
        if (ax >= 1 && ax <= 2 && ay >= 1 && ay <= 2) return k.diagonal / 4;
        if ((ax == 0 && ay >= 1 && ay <= 2) || (ay == 0 && ax >= 1 && ax <= 2)) return k.axis / 2;
        if ((ax == 3 && ay == 0) || (ax == 0 && ay == 3)) return k.far;
        return 0.0f;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(std::to_string(x - cx) + "," + std::to_string(y - cy));
            const uint8_t* px = &out[static_cast<size_t>((y * w + x) * 4)];
            EXPECT_EQ(px[0], std::lround(255 * weight(std::abs(x - cx), std::abs(y - cy))));
            EXPECT_EQ(px[1], 0);
            EXPECT_EQ(px[2], 0);
        }
}

}  // namespace
}  // namespace engine
