#pragma once
/// Sprite textures by asset file, read through the asset store's reader on first use and kept
/// for the renderer's life. A file that fails to load is reported once and then drawn as
/// missing (nullptr), not retried.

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
    const GlTexture* get(const Sprite* sprite);
    size_t size() const { return textures_.size(); }

private:
    std::shared_ptr<const AssetReader> reader_;
    std::map<std::string, std::unique_ptr<GlTexture>> textures_;  // null: failed
};

}  // namespace engine
