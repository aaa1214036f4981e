#include "platform/render/gl/GlTextureCache.h"

#include <algorithm>
#include <cstdio>

namespace engine {

void GlTextureCache::setReader(const std::shared_ptr<const AssetReader>& reader) {
    if (reader == reader_) return;
    reader_ = reader;
    textures_.clear();
}

const GlTexture* GlTextureCache::get(const Sprite* sprite, int width, int height) {
    if (!sprite || sprite->file.empty() || !reader_) return nullptr;
    const std::string& file = sprite->file;
    auto found = textures_.find(file);
    const bool known = found != textures_.end();
    if (known && (!found->second.texture || found->second.texture->covers(width, height)))
        return found->second.texture.get();
    Entry& e = known ? found->second : textures_[file];
    const bool any = width <= 0 || height <= 0 || (known && e.fitWidth == 0);
    e.fitWidth = any ? 0 : std::max(e.fitWidth, width);
    e.fitHeight = any ? 0 : std::max(e.fitHeight, height);
    auto tex = std::make_unique<GlTexture>();
    std::vector<uint8_t> png;
    std::string error;
    if (!reader_->read(file, png, error) ||
        !tex->loadPng(png, reader_->locate(file), error, e.fitWidth, e.fitHeight)) {
        std::fprintf(stderr, "duohop: warning: sprite not drawn: %s\n", error.c_str());
        tex.reset();
    }
    e.texture = std::move(tex);
    return e.texture.get();
}

}  // namespace engine
