#pragma once
/// The bloom's blur on the CPU. The glow is drawn into a buffer twice the blurred one's size;
/// the blur reads it as a "near glow" (each near texel the mean of a 2 × 2 block of glow
/// texels) and lays a wide kernel over that: the near texel itself, diagonal reads at 1.5
/// near texels and axis reads at 1.5 and 3, each read bilinear as a GPU would sample it, with
/// the near glow's edge texels repeated beyond its edges. The GPU pass in the bloom shader
/// reads the same kernel; on a software rasteriser this is cheaper than a pass (each pass
/// hands its work to the rasteriser's threads and waits for them), on a GPU the pass is.

#include <cstdint>
#include <vector>

namespace engine {

/// Weights of the near-glow reads, of each single one: the centre, a diagonal at (±1.5, ±1.5),
/// an axis read at 1.5 and one at 3.
struct BloomKernel {
    float centre, diagonal, axis, far;
};

/// The bloom's kernel: the near glow laid over the scene at 0.9, a wide glow at 1 (its own
/// weights fitted to what a further halving blown up again gave), both at 0.85.
inline constexpr BloomKernel kBloomKernel{0.9f * 0.85f + 0.85f * 0.06916f, 0.85f * 0.13346f,
                                          0.85f * 0.05994f, 0.85f * 0.03931f};

class GlowBlur {
public:
    /// Blurs `glow` (RGBA8, 2·outWidth × 2·outHeight, rows packed) into `out` (RGBA8,
    /// outWidth × outHeight, alpha opaque). Keeps its working rows between calls: a frame of
    /// the same size allocates nothing.
    void run(const uint8_t* glow, int outWidth, int outHeight, const BloomKernel& kernel,
             uint8_t* out);

private:
    std::vector<float> near_;   // the near glow, RGBA floats, with a margin three texels wide
    std::vector<float> cross_;  // per output row: the near texels 1 and 2 above and below, summed
    std::vector<float> sum_;    // per output row: the kernel's sums, before rounding
};

}  // namespace engine
