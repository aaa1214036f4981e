#include "platform/render/gl/GlTextureCache.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace engine {

namespace {
// A browser build without threads decodes where it draws.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
}  // namespace

void GlTextureCache::setReader(const std::shared_ptr<const AssetReader>& reader) {
    if (reader == reader_) return;
    reader_ = reader;
    textures_.clear();  // waits for any decode under way; none refers to the cache
    decoding_ = 0;
}

bool GlTextureCache::needs(Entry& e, int width, int height) {
    if (e.made && (!e.texture || e.texture->covers(width, height))) return false;
    const bool any = width <= 0 || height <= 0 || (e.made && e.fitWidth == 0);
    e.fitWidth = any ? 0 : std::max(e.fitWidth, width);
    e.fitHeight = any ? 0 : std::max(e.fitHeight, height);
    return true;
}

const GlTexture* GlTextureCache::get(const Sprite* sprite, int width, int height) {
    if (!sprite || sprite->file.empty() || !reader_) return nullptr;
    const std::string& file = sprite->file;
    Entry& e = textures_[file];
    if (e.decoding.valid()) {
        --decoding_;
        finish(e, e.decoding.get());
    }
    if (!needs(e, width, height)) return e.texture.get();
    Decoded d;
    std::vector<uint8_t> png;
    d.ok = reader_->read(file, png, d.error) &&
           decodePngLevels(png, reader_->locate(file), d.error, d.levels, e.fitWidth, e.fitHeight);
    finish(e, std::move(d));
    return e.texture.get();
}

void GlTextureCache::prefetch(const Sprite* sprite, int width, int height) {
    if (!kThreads || !sprite || sprite->file.empty() || !reader_ || decoding_ >= kMaxDecoding)
        return;
    const std::string& file = sprite->file;
    auto found = textures_.find(file);
    if (found != textures_.end() && found->second.decoding.valid()) return;
    Entry probe;  // the fit a get() would ask for, without touching the entry yet
    Entry& e = found != textures_.end() ? found->second : probe;
    const int oldWidth = e.fitWidth, oldHeight = e.fitHeight;
    if (!needs(e, width, height)) return;
    std::vector<uint8_t> png;
    std::string error;
    if (!reader_->read(file, png, error)) {  // get() reads it again and says why
        e.fitWidth = oldWidth;
        e.fitHeight = oldHeight;
        return;
    }
    try {
        std::future<Decoded> f = std::async(
            std::launch::async,
            [png = std::move(png), what = reader_->locate(file), w = e.fitWidth, h = e.fitHeight] {
                Decoded d;
                d.ok = decodePngLevels(png, what, d.error, d.levels, w, h);
                return d;
            });
        Entry& kept = found != textures_.end() ? e : (textures_[file] = std::move(probe));
        kept.decoding = std::move(f);
        ++decoding_;
    } catch (const std::system_error&) {
        // No thread to be had: get() decodes it.
        e.fitWidth = oldWidth;
        e.fitHeight = oldHeight;
    }
}

void GlTextureCache::finish(Entry& e, Decoded decoded) {
    e.made = true;
    if (!decoded.ok) {
        std::fprintf(stderr, "duohop: warning: sprite not drawn: %s\n", decoded.error.c_str());
        e.texture.reset();
        return;
    }
    auto tex = std::make_unique<GlTexture>();
    tex->upload(decoded.levels);
    e.texture = std::move(tex);
}

}  // namespace engine
