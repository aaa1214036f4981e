#pragma once
/// Sprite textures by file, loaded on first use and kept for the renderer's life. A file
/// that fails to load is reported once and then drawn as missing (nullptr), not retried.

#include <map>
#include <memory>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/render/gl/GlTexture.h"

namespace engine {

class GlTextureCache {
public:
    const GlTexture* get(const Sprite* sprite);
    const GlTexture* getFile(const std::string& file);
    size_t size() const { return textures_.size(); }

private:
    std::map<std::string, std::unique_ptr<GlTexture>> textures_;  // null: failed
};

}  // namespace engine
