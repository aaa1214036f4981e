#pragma once
/// Text to coverage bitmaps with SDL2_ttf: one font file, opened at each pixel size asked
/// for (a few sizes are kept open). Knows nothing of GL; the renderer uploads the bitmaps.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UI.h"

namespace engine {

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

class TtfTextRasterizer {
public:
    /// Opens nothing yet; `ok()` tells whether the font file could be read.
    explicit TtfTextRasterizer(std::string fontFile);
    ~TtfTextRasterizer();
    TtfTextRasterizer(const TtfTextRasterizer&) = delete;
    TtfTextRasterizer& operator=(const TtfTextRasterizer&) = delete;

    bool ok() const { return error_.empty(); }
    /// Why the font cannot be used (one line).
    const std::string& error() const { return error_; }
    const std::string& fontFile() const { return file_; }

    /// Renders UTF-8 `text` at `pixelSize` (the em size). Empty text gives an empty bitmap
    /// and true; false only when the font cannot render.
    bool render(const std::string& text, int pixelSize, TextAlign align, TextBitmap& out);

private:
    struct Sized;
    Sized* open(int pixelSize);
    std::string file_;
    std::string error_;
    std::list<std::unique_ptr<Sized>> sizes_;  // most recently used first
    bool ttfInit_ = false;
};

}  // namespace engine
