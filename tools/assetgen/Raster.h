#pragma once
/// An RGBA float image that sprites are painted into: anti-aliased fills from signed
/// distance functions, per-pixel shading and baked text. Row 0 is the top of the image.
/// Pixels are stored premultiplied so that layers composite correctly.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Font.h"
#include "Shapes.h"

namespace assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline Rgba rgba(float r, float g, float b, float a = 1.0f) {
    return {r, g, b, a};
}

/// Pixel rectangle [x0, x1) × [y0, y1) that limits a paint operation; the default is unbounded.
struct Box {
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
    static Box around(V2 c, float halfW, float halfH) {
        return {c.x - halfW, c.y - halfH, c.x + halfW, c.y + halfH};
    }
};

class Raster {
public:
    Raster(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    /// Paints `color` (straight alpha) over every pixel by the coverage of the shape whose
    /// signed distance (pixels) `sdf` returns for the pixel centre.
    /// Only pixels inside `bounds` are visited (a speed-up; the shape must lie inside it).
    void fill(const std::function<float(V2)>& sdf, Rgba color, Box bounds = {});
    /// As fill, with the colour chosen per pixel.
    void fill(const std::function<float(V2)>& sdf, const std::function<Rgba(V2)>& color,
              Box bounds = {});
    /// Paints a soft halo: alpha falls from `color.a` at the shape's edge to 0 at `radius`.
    void glow(const std::function<float(V2)>& sdf, Rgba color, float radius, Box bounds = {});
    /// Removes coverage of the shape (cut-outs such as keyholes).
    void erase(const std::function<float(V2)>& sdf);
    /// Multiplies alpha by `mask(p)` in 0..1.
    void mask(const std::function<float(V2)>& mask);

    /// Draws `text` at `pixelSize` (the em size), centred on `centre` (cap height centred
    /// vertically).
    /// Draws nothing when the font did not load.
    void text(const Font& font, const std::string& text, int pixelSize, V2 centre, Rgba color);
    /// A blurred halo of `text` (as drawn by `text`), `radius` pixels wide.
    void textGlow(const Font& font, const std::string& text, int pixelSize, V2 centre, Rgba color,
                  int radius);

    /// Straight-alpha 8-bit RGBA rows, top row first.
    std::vector<uint8_t> bytes() const;

private:
    void blend(int x, int y, Rgba straight, float coverage);
    template <class F>
    void visit(Box bounds, F&& f);
    int width_, height_;
    std::vector<Rgba> px_;  // premultiplied
};

}  // namespace assetgen
