#pragma once
/// 2D textures: sprites loaded from PNG files (premultiplied on upload, mipmapped) and
/// textures filled from memory (text). A texture owns its GL name.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/gl/GlHeaders.h"

namespace engine {

class GlTexture {
public:
    GlTexture() = default;
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    /// Decodes a PNG's bytes; false (texture left empty) when they do not decode. `what`
    /// names the image in `error`.
    bool loadPng(const std::vector<uint8_t>& png, const std::string& what, std::string& error);
    /// Straight-alpha RGBA8 pixels, top row first. `mipmaps` for minified sprites.
    void uploadRgba(int width, int height, const uint8_t* straightRgba, bool mipmaps);
    /// A white image with coverage in alpha (text), top row first.
    void uploadAlpha(int width, int height, const uint8_t* alpha);

    void bind(int unit) const;
    bool valid() const { return id_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void create();
    GLuint id_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
