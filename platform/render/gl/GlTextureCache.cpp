#include "platform/render/gl/GlTextureCache.h"

#include <cstdio>

namespace engine {

const GlTexture* GlTextureCache::get(const Sprite* sprite) {
    if (!sprite || sprite->file.empty()) return nullptr;
    return getFile(sprite->file);
}

const GlTexture* GlTextureCache::getFile(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second.get();
    auto tex = std::make_unique<GlTexture>();
    std::string error;
    if (!tex->loadFile(file, error)) {
        std::fprintf(stderr, "duohop: warning: sprite not drawn: %s\n", error.c_str());
        tex.reset();
    }
    return textures_.emplace(file, std::move(tex)).first->second.get();
}

}  // namespace engine
