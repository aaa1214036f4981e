#include "platform/render/gl/GlTextureCache.h"

#include <cstdio>

namespace engine {

void GlTextureCache::setReader(const std::shared_ptr<const AssetReader>& reader) {
    if (reader == reader_) return;
    reader_ = reader;
    textures_.clear();
}

const GlTexture* GlTextureCache::get(const Sprite* sprite) {
    if (!sprite || sprite->file.empty() || !reader_) return nullptr;
    const std::string& file = sprite->file;
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second.get();
    auto tex = std::make_unique<GlTexture>();
    std::vector<uint8_t> png;
    std::string error;
    if (!reader_->read(file, png, error) || !tex->loadPng(png, reader_->locate(file), error)) {
        std::fprintf(stderr, "duohop: warning: sprite not drawn: %s\n", error.c_str());
        tex.reset();
    }
    return textures_.emplace(file, std::move(tex)).first->second.get();
}

}  // namespace engine
