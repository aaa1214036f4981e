#pragma once
/// Sprite textures by asset file, read through the asset store's reader on first use and kept
/// for the renderer's life. A file that fails to load is reported once and then drawn as
/// missing (nullptr), not retried. A sprite drawn only small (a UI icon) keeps only the
/// mipmap levels that size reads (GlTexture::uploadRgba); drawn larger later, it is read
/// again with the levels that size needs.
///
/// A frame can name the sprites it is about to draw first (prefetch): their PNGs are then
/// decoded on worker threads while the frame draws what comes before them, and get() only
/// uploads. The files are still read on the calling thread, as the reader requires.

#include <future>
#include <map>
#include <memory>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/render/gl/GlTexture.h"

namespace engine {

class GlTextureCache {
public:
    /// Decodes that may run at once; a prefetch beyond them is left to get().
    static constexpr int kMaxDecoding = 8;

    GlTextureCache() = default;
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    /// Where sprites are read from; a different reader drops every texture read so far.
    void setReader(const std::shared_ptr<const AssetReader>& reader);
    /// The sprite's texture for drawing at most `width` × `height` pixels; 0 × 0: any size.
    const GlTexture* get(const Sprite* sprite, int width = 0, int height = 0);
    /// Starts decoding the sprite for drawing at that size, unless what get() would return
    /// already serves. Does nothing where there are no threads.
    void prefetch(const Sprite* sprite, int width = 0, int height = 0);
    size_t size() const { return textures_.size(); }
    /// Decodes started and not yet taken by get().
    int decoding() const { return decoding_; }

private:
    struct Decoded {
        bool ok = false;
        TextureLevels levels;
        std::string error;
    };
    struct Entry {
        std::unique_ptr<GlTexture> texture;  // null: failed, or not made yet
        bool made = false;                   // a texture was made (or failed) for it
        int fitWidth = 0, fitHeight = 0;     // the largest size asked for so far
        std::future<Decoded> decoding;       // a prefetch under way
    };
    /// Whether the entry must be (re)made to draw at `width` × `height`; if so, widens its fit.
    static bool needs(Entry& e, int width, int height);
    void finish(Entry& e, Decoded decoded);

    std::shared_ptr<const AssetReader> reader_;
    std::map<std::string, Entry> textures_;
    int decoding_ = 0;
};

}  // namespace engine
