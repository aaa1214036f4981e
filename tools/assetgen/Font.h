#pragma once
/// A TrueType font for captions baked into sprites. Loading may fail (no font installed);
/// a font that did not load draws nothing, so the sprites still come out, without text.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Shapes.h"

namespace assetgen {

class Font {
public:
    explicit Font(const std::string& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool loaded() const { return loaded_; }
    /// Width in pixels of `text` at `pixelHeight`.
    float measure(const std::string& text, float pixelHeight) const;
    /// Calls `plot(x, y, coverage)` for every covered pixel of `text`, centred on `centre`.
    void draw(const std::string& text, float pixelHeight, V2 centre,
              const std::function<void(int, int, float)>& plot) const;

private:
    struct Impl;
    std::vector<unsigned char> data_;
    std::unique_ptr<Impl> impl_;
    bool loaded_ = false;
};

}  // namespace assetgen
