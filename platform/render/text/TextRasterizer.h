#pragma once
/// Text to coverage bitmaps with stb_truetype: one font file, read once and kept, drawn at each
/// pixel size asked for (the metrics and glyph bitmaps of a few sizes are kept). Pens sit on
/// whole pixels with advances rounded, as a hinting rasteriser places them, so a glyph's bitmap
/// is the same wherever it stands and is drawn once per size. No kerning pairs are applied.
/// Knows nothing of GL; the renderer uploads the bitmaps.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextAlign.h"

namespace engine {

class AssetReader;

/// One line (or several, split at '\n') of rendered text.
struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;  ///< coverage, top row first
    float ascent = 0.0f;         ///< pixels from the bitmap's top to the first baseline
    float capHeight = 0.0f;      ///< pixels from the baseline to the top of a capital
    int lines = 1;
    int lineSkip = 0;  ///< pixels from one baseline to the next
};

class TextRasterizer {
public:
    /// Reads `fontFile` through `files`; `ok()` tells whether it is a font that can be drawn.
    TextRasterizer(std::string fontFile, const AssetReader& files);
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    bool ok() const { return error_.empty(); }
    /// Why the font cannot be used (one line).
    const std::string& error() const { return error_; }
    const std::string& fontFile() const { return file_; }

    /// Renders UTF-8 `text` at `pixelSize` (the em size, 1 … 1024; others are clamped). Each
    /// line is aligned within the widest; a byte that is not UTF-8 draws as U+FFFD and a
    /// character the font lacks as its missing-glyph box. Empty text gives an empty bitmap and
    /// true; false when the font cannot be used or the bitmap would be too large to draw.
    bool render(const std::string& text, int pixelSize, TextAlign align, TextBitmap& out);

private:
    struct Font;
    struct Glyph;
    struct Sized;
    struct Placed {
        Glyph* glyph;
        int x;  ///< the pen, from the line's left edge
    };
    struct Line {
        size_t begin, end;  ///< into placed_
        int left, right;    ///< extent of the pens' ink and advances
    };
    Sized* sized(int pixelSize);
    Glyph& glyph(Sized& s, int index);
    void dropGlyphs();

    std::string file_;
    std::string error_;
    std::unique_ptr<Font> font_;
    std::list<std::unique_ptr<Sized>> sizes_;  // most recently used first
    size_t glyphBytes_ = 0;                    // coverage kept over all sizes
    std::vector<Placed> placed_;               // scratch of one render
    std::vector<Line> lines_;
};

}  // namespace engine
