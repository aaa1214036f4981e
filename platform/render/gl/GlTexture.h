#pragma once
/// 2D textures: sprites loaded from PNG files (premultiplied on upload, mipmapped) and
/// textures filled from memory (text). A texture owns its GL name.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/gl/GlHeaders.h"

namespace engine {

/// A sprite's levels made ready for upload: premultiplied RGBA8, largest first, each half the
/// one before. Made without GL, so on any thread.
struct TextureLevels {
    struct Level {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    std::vector<Level> levels;
    bool mipmaps = false;
    bool complete = true;  // every level of the image is kept
};

/// Straight-alpha RGBA8 pixels, top row first, to levels. `mipmaps` for minified sprites. A
/// mipmapped image only ever drawn at most `fitWidth` × `fitHeight` pixels (both > 0) keeps
/// only the levels from the smallest one still at least that size: filtering at that size
/// reads no larger level, so it looks the same and the larger levels need no memory.
TextureLevels makeLevels(int width, int height, const uint8_t* straightRgba, bool mipmaps,
                         int fitWidth = 0, int fitHeight = 0);
/// Decodes a PNG's bytes into mipmapped levels (see makeLevels); false when they do not
/// decode, with `error` naming the image as `what`.
bool decodePngLevels(const std::vector<uint8_t>& png, const std::string& what, std::string& error,
                     TextureLevels& out, int fitWidth = 0, int fitHeight = 0);

class GlTexture {
public:
    GlTexture() = default;
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    /// Straight-alpha RGBA8 pixels, top row first; see makeLevels.
    void uploadRgba(int width, int height, const uint8_t* straightRgba, bool mipmaps,
                    int fitWidth = 0, int fitHeight = 0);
    void upload(const TextureLevels& levels);
    /// A white image with coverage in alpha (text), top row first.
    void uploadAlpha(int width, int height, const uint8_t* alpha);

    void bind(int unit) const;
    bool valid() const { return id_ != 0; }
    /// The largest level kept.
    int width() const { return width_; }
    int height() const { return height_; }
    /// Whether it draws as the whole image would at `w` × `h` pixels (0 × 0: at any size).
    bool covers(int w, int h) const {
        return complete_ || (w > 0 && h > 0 && width_ >= w && height_ >= h);
    }

private:
    void create();
    GLuint id_ = 0;
    int width_ = 0, height_ = 0;
    bool complete_ = true;  // every level of the image is kept
};

}  // namespace engine
