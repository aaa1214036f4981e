#pragma once
/// A TrueType font for captions baked into sprites, drawn by the game's own text rasteriser
/// (platform/render/text/), so a caption in a sprite is set as the game sets its UI texts.
/// Loading may fail (no font installed); a font that did not load draws nothing, so the
/// sprites still come out, without text. Safe to draw with from several jobs at once.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Shapes.h"

namespace engine {
class TextRasterizer;
}

namespace assetgen {

class Font {
public:
    explicit Font(const std::string& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool loaded() const;
    /// Calls `plot(x, y, coverage)` for every covered pixel of `text` at `pixelSize` (the em
    /// size, as the game's texts give it), centred on `centre`: across on its width, down on
    /// the height of its capitals.
    void draw(const std::string& text, int pixelSize, V2 centre,
              const std::function<void(int, int, float)>& plot) const;

private:
    std::unique_ptr<engine::TextRasterizer> text_;
    /// The rasteriser keeps glyphs and scratch between calls; the sprite jobs run at once.
    mutable std::mutex mutex_;
};

}  // namespace assetgen
