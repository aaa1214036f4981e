#pragma once
/// Text textures, one per drawn text element, rebuilt only when the element's text, size or
/// alignment changed (UI texts carry a version for this). Entries of elements that have not
/// been drawn for a while are dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/gl/GlTexture.h"
#include "platform/render/text/TextRasterizer.h"

namespace engine {

struct TextTexture {
    const GlTexture* texture = nullptr;  ///< null for empty text
    int width = 0, height = 0;           ///< pixels
    float ascent = 0.0f, capHeight = 0.0f;
    int lines = 1, lineSkip = 0;
};

class GlTextCache {
public:
    explicit GlTextCache(TextRasterizer& rasterizer) : rasterizer_(rasterizer) {}

    /// `owner` identifies the element; `version` changes whenever its text does.
    TextTexture get(const void* owner, uint64_t version, const std::string& text, int pixelSize,
                    TextAlign align);
    /// Call once per frame: drops entries unused for a few seconds.
    void endFrame();
    /// Drops every texture; each is built again when next drawn (low memory).
    void clear() { entries_.clear(); }
    /// Texture builds so far (tests and the benchmark check that steady frames add none).
    uint64_t builds() const { return builds_; }

private:
    struct Entry {
        uint64_t version = 0;
        std::string text;
        int pixelSize = 0;
        TextAlign align = TextAlign::Center;
        TextTexture info;
        std::unique_ptr<GlTexture> texture;
        uint64_t lastUsed = 0;
    };
    TextRasterizer& rasterizer_;
    std::unordered_map<const void*, Entry> entries_;
    TextBitmap scratch_;
    uint64_t frame_ = 0;
    uint64_t builds_ = 0;
};

}  // namespace engine
