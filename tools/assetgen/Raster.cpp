/*
 * Paints shapes and text into a float image by turning signed distances or glyph coverage into
 * per-pixel opacity. Fills, glows and text all end in one source-over blend, so call order is
 * layer order, with later paint on top. Erasing and masking instead scale what is already stored,
 * so they affect only layers painted before them. Colours come in with straight alpha, are held
 * premultiplied in the shared pixel buffer, and are divided back out on export.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {
// Gives a one-pixel soft edge centred on the outline: distance -0.5 or less yields 1, 0 yields
// 0.5, and 0.5 or more yields 0.
float coverageOf(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}
V2 centreOf(int x, int y) {
    return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
}
}  // namespace

// Every pixel starts as transparent black, since the members of Rgba default to zero.
Raster::Raster(int width, int height)
    : width_(width), height_(height), px_(static_cast<size_t>(width * height)) {}

// Does no bounds check, so callers must clip x and y first. White at coverage 0.5 over an empty
// pixel stores 0.5 in all four channels.
void Raster::blend(int x, int y, Rgba c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0.0f) return;
    Rgba& d = px_[static_cast<size_t>(y * width_ + x)];
    d.r = c.r * a + d.r * (1.0f - a);
    d.g = c.g * a + d.g * (1.0f - a);
    d.b = c.b * a + d.b * (1.0f - a);
    d.a = a + d.a * (1.0f - a);
}

template <class F>
void Raster::visit(Box b, F&& f) {
    // Rounding outwards keeps partly covered border pixels: x from 2.3 to 5.1 visits columns 2 to
    // 5. A box wholly off the image leaves an empty loop.
    int x0 = std::max(0, static_cast<int>(std::floor(b.x0)));
    int y0 = std::max(0, static_cast<int>(std::floor(b.y0)));
    int x1 = std::min(width_, static_cast<int>(std::ceil(b.x1)));
    int y1 = std::min(height_, static_cast<int>(std::ceil(b.y1)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) f(x, y, centreOf(x, y));
}

void Raster::fill(const std::function<float(V2)>& sdf, Rgba color, Box bounds) {
    visit(bounds, [&](int x, int y, V2 p) {
        float c = coverageOf(sdf(p));
        if (c > 0.0f) blend(x, y, color, c);
    });
}

void Raster::fill(const std::function<float(V2)>& sdf, const std::function<Rgba(V2)>& color,
                  Box bounds) {
    visit(bounds, [&](int x, int y, V2 p) {
        float c = coverageOf(sdf(p));
        // The colour callback runs only for pixels the shape touches.
        if (c > 0.0f) blend(x, y, color(p), c);
    });
}

void Raster::glow(const std::function<float(V2)>& sdf, Rgba color, float radius, Box bounds) {
    visit(bounds, [&](int x, int y, V2 p) {
        // Inside the shape the distance counts as 0, so the interior gets the full colour too.
        float d = std::max(sdf(p), 0.0f);
        float t = 1.0f - std::clamp(d / radius, 0.0f, 1.0f);
        // Squaring makes the falloff soft: halfway to the radius, t is 0.5 and the opacity a
        // quarter.
        if (t > 0.0f) blend(x, y, color, t * t);
    });
}

void Raster::erase(const std::function<float(V2)>& sdf) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float keep = 1.0f - coverageOf(sdf(centreOf(x, y)));
            Rgba& d = px_[static_cast<size_t>(y * width_ + x)];
            // Premultiplied colour must shrink together with alpha; scaling alpha alone would
            // brighten the exported colour.
            d.r *= keep;
            d.g *= keep;
            d.b *= keep;
            d.a *= keep;
        }
}

void Raster::mask(const std::function<float(V2)>& m) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float k = std::clamp(m(centreOf(x, y)), 0.0f, 1.0f);
            Rgba& d = px_[static_cast<size_t>(y * width_ + x)];
            d.r *= k;
            d.g *= k;
            d.b *= k;
            d.a *= k;
        }
}

void Raster::text(const Font& font, const std::string& str, int pixelSize, V2 centre, Rgba color) {
    font.draw(str, pixelSize, centre, [&](int x, int y, float coverage) {
        // Glyphs may overhang the image, and blend would index outside the buffer.
        if (x >= 0 && y >= 0 && x < width_ && y < height_) blend(x, y, color, coverage);
    });
}

void Raster::textGlow(const Font& font, const std::string& str, int pixelSize, V2 centre,
                      Rgba color, int radius) {
    std::vector<float> cov(static_cast<size_t>(width_ * height_), 0.0f);
    font.draw(str, pixelSize, centre, [&](int x, int y, float c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
            float& v = cov[static_cast<size_t>(y * width_ + x)];
            // Overlapping glyphs add up, capped at full coverage.
            v = std::min(1.0f, v + c);
        }
    });
    // Three box blurs approximate a Gaussian.
    std::vector<float> tmp(cov.size());
    auto blur = [&](bool horizontal) {
        int n = horizontal ? width_ : height_, lines = horizontal ? height_ : width_;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> size_t {
                return horizontal ? static_cast<size_t>(l * width_ + i)
                                  : static_cast<size_t>(i * width_ + l);
            };
            float sum = 0.0f;
            // Starts with the window around pixel 0; positions beyond the image count as zero.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? cov[at(i)] : 0.0f;
            for (int i = 0; i < n; ++i) {
                tmp[at(i)] = sum / static_cast<float>(2 * radius + 1);
                // Sliding the window adds one sample and drops one, so the cost per pixel does not
                // grow with the radius.
                int add = i + radius + 1, drop = i - radius;
                if (add < n) sum += cov[at(add)];
                if (drop >= 0) sum -= cov[at(drop)];
            }
        }
        // The result must be back in cov, as the next pass and the final paint read it there.
        cov.swap(tmp);
    };
    // Each pass spreads by the radius along both axes, so radius 10 can reach 30 pixels out.
    for (int pass = 0; pass < 3; ++pass) {
        blur(true);
        blur(false);
    }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            blend(x, y, color, std::min(1.0f, cov[static_cast<size_t>(y * width_ + x)] * 2.2f));
}

std::vector<uint8_t> Raster::bytes() const {
    std::vector<uint8_t> out(px_.size() * 4);
    auto toByte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (size_t i = 0; i < px_.size(); ++i) {
        const Rgba& p = px_[i];
        // Near-zero alpha gives black instead of a division by zero. A stored red of 0.5 at alpha
        // 0.5 exports as 255 and 128.
        float inv = p.a > 1e-6f ? 1.0f / p.a : 0.0f;
        out[i * 4 + 0] = toByte(p.r * inv);
        out[i * 4 + 1] = toByte(p.g * inv);
        out[i * 4 + 2] = toByte(p.b * inv);
        out[i * 4 + 3] = toByte(p.a);
    }
    return out;
}

}  // namespace assetgen
