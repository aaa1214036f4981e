#pragma once
/// Sprite textures by asset file, read through the asset store's reader on first use and kept
/// for the renderer's life. A file that fails to load is reported once and then drawn as
/// missing (nullptr), not retried. A sprite drawn only small (a UI icon) keeps only the
/// mipmap levels that size reads (GlTexture::uploadRgba); drawn larger later, it is read
/// again with the levels that size needs.

#include <map>
#include <memory>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/render/gl/GlTexture.h"

namespace engine {

class GlTextureCache {
public:
    /// Where sprites are read from; a different reader drops every texture read so far.
    void setReader(const std::shared_ptr<const AssetReader>& reader);
    /// The sprite's texture for drawing at most `width` × `height` pixels; 0 × 0: any size.
    const GlTexture* get(const Sprite* sprite, int width = 0, int height = 0);
    size_t size() const { return textures_.size(); }

private:
    std::shared_ptr<const AssetReader> reader_;
    struct Entry {
        std::unique_ptr<GlTexture> texture;  // null: failed
        int fitWidth = 0, fitHeight = 0;     // the largest size asked for so far
    };
    std::map<std::string, Entry> textures_;
};

}  // namespace engine
