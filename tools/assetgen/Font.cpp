/*
 * Loads a TrueType file into memory and turns captions into pixel coverage with stb_truetype. The
 * constructor reads and parses the file once; `draw` then asks `measure` for the width, starts
 * half of it left of the centre and places glyph after glyph. Both walk the string with the same
 * advance and kerning sums, so spacing changed in one must be changed in the other or captions
 * drift off centre.
 */
#include "Font.h"

#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace assetgen {

// stbtt_InitFont keeps a pointer to the font bytes rather than a copy, so `data_` must stay
// unchanged for as long as `info` is used.
struct Font::Impl {
    stbtt_fontinfo info;
};

Font::Font(const std::string& file) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    loaded_ = !data_.empty() && stbtt_InitFont(&impl_->info, data_.data(),
                                               stbtt_GetFontOffsetForIndex(data_.data(), 0)) != 0;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

float Font::measure(const std::string& str, float pixelHeight) const {
    if (!loaded_) return 0.0f;
    float scale = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
    float width = 0.0f;
    for (size_t i = 0; i < str.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, str[i], &adv, &lsb);
        width += static_cast<float>(adv) * scale;
        if (i + 1 < str.size())
            width += static_cast<float>(
                         stbtt_GetCodepointKernAdvance(&impl_->info, str[i], str[i + 1])) *
                     scale;
    }
    return width;
}

void Font::draw(const std::string& str, float pixelHeight, V2 centre,
                const std::function<void(int, int, float)>& plot) const {
    if (!loaded_) return;
    const stbtt_fontinfo* f = &impl_->info;
    float scale = stbtt_ScaleForPixelHeight(f, pixelHeight);
    // Centre on the cap height (the height of 'H') so all-caps captions sit centred.
    int hx0, hy0, hx1, hy1;
    stbtt_GetCodepointBox(f, 'H', &hx0, &hy0, &hx1, &hy1);
    float capHeight = static_cast<float>(hy1) * scale;
    float penX = centre.x - measure(str, pixelHeight) * 0.5f;
    // Pixel y grows downwards, so the baseline goes below the centre: with a cap height of 20 and
    // centre.y at 100 it is 110, and capitals fill 90 to 110.
    float baseline = centre.y + capHeight * 0.5f;
    for (size_t i = 0; i < str.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(f, str[i], &adv, &lsb);
        // The fraction of the pen position goes to the rasteriser and the whole part into `ox`: a
        // pen at 12.3 gives a shift of 0.3 and an offset of 12.
        float shiftX = penX - std::floor(penX);
        float shiftY = baseline - std::floor(baseline);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(f, str[i], scale, scale, shiftX, shiftY, &x0, &y0, &x1,
                                            &y1);
        int gw = x1 - x0, gh = y1 - y0;
        // A space has an empty box: nothing is plotted, but the pen still moves on.
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> glyph(static_cast<size_t>(gw * gh));
            stbtt_MakeCodepointBitmapSubpixel(f, glyph.data(), gw, gh, gw, scale, scale, shiftX,
                                              shiftY, str[i]);
            int ox = static_cast<int>(std::floor(penX)) + x0;
            int oy = static_cast<int>(std::floor(baseline)) + y0;
            for (int gy = 0; gy < gh; ++gy)
                for (int gx = 0; gx < gw; ++gx) {
                    unsigned char c = glyph[static_cast<size_t>(gy * gw + gx)];
                    if (c) plot(ox + gx, oy + gy, c / 255.0f);
                }
        }
        penX += static_cast<float>(adv) * scale;
        if (i + 1 < str.size())
            penX +=
                static_cast<float>(stbtt_GetCodepointKernAdvance(f, str[i], str[i + 1])) * scale;
    }
}

}  // namespace assetgen
