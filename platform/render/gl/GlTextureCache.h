#pragma once
/// Sprite textures by asset file, decoded on first use from the PNG bytes the asset store read
/// when it loaded the sprite (Sprite::png), and kept for the renderer's life: drawing never
/// reads a file. A sprite that fails to decode is reported once and then drawn as missing
/// (nullptr), not retried. A sprite drawn only small (a UI icon) keeps only the
/// mipmap levels that size reads (GlTexture::uploadRgba); drawn larger later, it is read
/// again with the levels that size needs.
///
/// A frame can name the sprites it is about to draw (prefetch, then startDecoding): their PNGs
/// are then decoded on one worker thread while the frame draws what comes before them, and
/// get() only uploads. One worker, not one per sprite: it keeps up with the drawing, and each
/// thread that allocates would keep a heap of its own.

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetStore.h"
#include "platform/render/gl/GlTexture.h"

namespace engine {

class GlTextureCache {
public:
    GlTextureCache() = default;
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    /// The sprite's texture for drawing at most `width` × `height` pixels; 0 × 0: any size.
    const GlTexture* get(const Sprite* sprite, int width = 0, int height = 0);
    /// Queues the sprite for decoding at that size, unless what get() would return already
    /// serves or it is queued already.
    void prefetch(const Sprite* sprite, int width = 0, int height = 0);
    /// Decodes what was queued on a worker thread. Where there are no threads, get() decodes.
    void startDecoding();
    size_t size() const { return textures_.size(); }
    /// Sprites queued or decoding, not yet taken by get().
    size_t pending() const { return pending_; }

private:
    struct Decoded {
        bool ok = false;
        TextureLevels levels;
        std::string error;
    };
    struct Job {
        std::shared_ptr<const std::vector<uint8_t>> png;
        std::string what;
        int fitWidth = 0, fitHeight = 0;
        Decoded result;
    };
    /// The sprites one worker decodes, in order.
    struct Batch {
        std::vector<Job> jobs;
        std::shared_future<void> done;  // invalid: not started
    };
    struct Entry {
        std::unique_ptr<GlTexture> texture;  // null: failed, or not made yet
        // The bytes it was made from: another sprite of the same file name (from another
        // store) is made again.
        std::shared_ptr<const std::vector<uint8_t>> png;
        bool made = false;                // a texture was made (or failed) for it
        int fitWidth = 0, fitHeight = 0;  // the largest size asked for so far
        std::shared_ptr<Batch> batch;     // queued for decoding there, at `job`
        size_t job = 0;
    };
    /// Whether the entry must be (re)made to draw at `width` × `height`; if so, widens its fit.
    static bool needs(Entry& e, int width, int height);
    static void decode(Job& job);
    void finish(Entry& e, Decoded decoded);
    void waitForDecoding();
    /// The sprite's entry; a new one when the sprite's bytes are not those it was made from.
    Entry& entryFor(const Sprite& sprite);
    static Job jobFor(const Sprite& sprite, const Entry& e);

    std::map<std::string, Entry> textures_;
    std::shared_ptr<Batch> queued_;  // being filled this frame
    std::vector<std::shared_ptr<Batch>> started_;
    size_t pending_ = 0;
};

}  // namespace engine
