#include "platform/render/GlowBlur.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int kMargin = 3;  // the farthest read, in near texels
constexpr int kChannels = 4;

}  // namespace

void GlowBlur::run(const uint8_t* glow, int outWidth, int outHeight, const BloomKernel& kernel,
                   uint8_t* out) {
    if (outWidth <= 0 || outHeight <= 0) return;
    const int nearW = outWidth + 2 * kMargin, nearH = outHeight + 2 * kMargin;
    const size_t nearRow = static_cast<size_t>(nearW) * kChannels;
    const size_t glowRow = static_cast<size_t>(2 * outWidth) * kChannels;
    near_.resize(nearRow * static_cast<size_t>(nearH));
    cross_.resize(nearRow);
    sum_.resize(static_cast<size_t>(outWidth) * kChannels);

    // Each near texel holds the sum of its 2 × 2 glow texels; the margin repeats the edge
    // texels, as a bilinear read clamped to the near glow's edges would.
    for (int y = 0; y < outHeight; ++y) {
        const uint8_t* __restrict row0 = glow + static_cast<size_t>(2 * y) * glowRow;
        const uint8_t* __restrict row1 = row0 + glowRow;
        float* __restrict n =
            &near_[static_cast<size_t>(y + kMargin) * nearRow + kMargin * kChannels];
        for (int x = 0; x < outWidth; ++x)
            for (int c = 0; c < kChannels; ++c) {
                const int a = 2 * x * kChannels + c;
                n[x * kChannels + c] = static_cast<float>(row0[a] + row0[a + kChannels] + row1[a] +
                                                          row1[a + kChannels]);
            }
        const int last = (outWidth - 1) * kChannels;
        for (int m = 1; m <= kMargin; ++m)
            for (int c = 0; c < kChannels; ++c) {
                n[-m * kChannels + c] = n[c];
                n[last + m * kChannels + c] = n[last + c];
            }
    }
    for (int m = 1; m <= kMargin; ++m) {
        const size_t top = static_cast<size_t>(kMargin) * nearRow;
        const size_t bottom = static_cast<size_t>(kMargin + outHeight - 1) * nearRow;
        std::copy_n(&near_[top], nearRow, &near_[top - m * nearRow]);
        std::copy_n(&near_[bottom], nearRow, &near_[bottom + m * nearRow]);
    }

    // Reads, by what they take: a diagonal read at (±1.5, ±1.5) is the mean of four near
    // texels, an axis read at 1.5 the mean of two. The sixteen diagonal texels are columns
    // ±1, ±2 of rows ±1, ±2, so they come from one vertical sum per column. The weights also
    // turn a near texel's sum of four bytes into their mean.
    const float wCentre = kernel.centre * 0.25f, wDiagonal = kernel.diagonal * 0.0625f,
                wAxis = kernel.axis * 0.125f, wFar = kernel.far * 0.25f;
    constexpr size_t dx1 = kChannels, dx2 = 2 * kChannels, dx3 = 3 * kChannels;
    const size_t first = kMargin * kChannels, count = static_cast<size_t>(outWidth) * kChannels;
    for (int y = 0; y < outHeight; ++y) {
        const float* __restrict n = &near_[static_cast<size_t>(y + kMargin) * nearRow];
        const float* __restrict up1 = n + nearRow;
        const float* __restrict up2 = up1 + nearRow;
        const float* __restrict up3 = up2 + nearRow;
        const float* __restrict down1 = n - nearRow;
        const float* __restrict down2 = down1 - nearRow;
        const float* __restrict down3 = down2 - nearRow;
        float* __restrict v = cross_.data();
        for (size_t i = 0; i < nearRow; ++i) v[i] = up1[i] + up2[i] + down1[i] + down2[i];
        float* __restrict sum = sum_.data();
        for (size_t j = 0; j < count; ++j) {
            const size_t i = j + first;
            const float diagonal = v[i - dx2] + v[i - dx1] + v[i + dx1] + v[i + dx2];
            const float axis = n[i - dx2] + n[i - dx1] + n[i + dx1] + n[i + dx2] + v[i];
            const float far = n[i - dx3] + n[i + dx3] + up3[i] + down3[i];
            sum[j] = wCentre * n[i] + wDiagonal * diagonal + wAxis * axis + wFar * far + 0.5f;
        }
        uint8_t* __restrict o = out + static_cast<size_t>(y) * count;
        for (size_t j = 0; j < count; ++j)
            o[j] = static_cast<uint8_t>(static_cast<int>(sum[j] < 255.0f ? sum[j] : 255.0f));
        for (int x = 0; x < outWidth; ++x) o[x * kChannels + 3] = 255;
    }
}

}  // namespace engine
