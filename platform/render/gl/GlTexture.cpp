/*
 * Turns PNG bytes or raw pixels into premultiplied levels on the CPU, then gives them to OpenGL.
 * decodePngLevels and makeLevels touch no GL state; the GlTexture methods need the context
 * current, and uploading comes before bind. An upload reuses the texture's GL name and records the
 * size and completeness that covers() later answers from.
 */
#include "platform/render/gl/GlTexture.h"

#include <algorithm>
#include <cstdint>

#include "platform/render/MipChain.h"
#include "platform/render/gl/StbImage.h"

namespace engine {

GlTexture::~GlTexture() {
    if (id_) glDeleteTextures(1, &id_);
}

void GlTexture::create() {
    // The name is made once, so a later upload replaces the image under the same name. The texture
    // stays bound because the callers' parameter and image calls act on whatever is bound.
    if (!id_) glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

bool decodePngLevels(const std::vector<uint8_t>& png, const std::string& what, std::string& error,
                     TextureLevels& out, int fitWidth, int fitHeight) {
    int w = 0, h = 0, n = 0;
    // stb_image takes the length as an int, so larger input is refused before the cast. The final
    // 4 forces RGBA whatever channels the file has, as makeLevels reads four bytes per pixel.
    stbi_uc* px =
        png.size() > static_cast<size_t>(INT32_MAX)
            ? nullptr
            : stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    if (!px) {
        error = what + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
        return false;
    }
    out = makeLevels(w, h, px, true, fitWidth, fitHeight);
    stbi_image_free(px);
    return true;
}

TextureLevels makeLevels(int width, int height, const uint8_t* rgba, bool mipmaps, int fitWidth,
                         int fitHeight) {
    // Premultiplied, so filtering never bleeds the colour of transparent texels into edges.
    std::vector<uint8_t> level(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < level.size(); i += 4) {
        unsigned a = rgba[i + 3];
        // Adding 127 rounds to nearest: colour 201 at alpha 100 is 78.8 and gives 79, where plain
        // division gives 78. Alpha 255 leaves the colour unchanged.
        level[i + 0] = static_cast<uint8_t>((rgba[i + 0] * a + 127) / 255);
        level[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
        level[i + 2] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
        level[i + 3] = static_cast<uint8_t>(a);
    }
    TextureLevels out;
    out.mipmaps = mipmaps;
    int w = width, h = height;
    // Levels of our own rather than glGenerateMipmap: see MipChain.h. Those larger than the
    // fit are made (each level comes from the one above) but not kept.
    const bool fit = mipmaps && fitWidth > 0 && fitHeight > 0;
    // Stops before either side would drop below the fit. A 256 × 256 image with fit 50 × 50 goes
    // to 128, then 64, and stays there since 32 is too small.
    while (fit && (w > 1 || h > 1) && std::max(1, w / 2) >= fitWidth &&
           std::max(1, h / 2) >= fitHeight) {
        level = halveRgba(level.data(), w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        out.complete = false;
    }
    for (;;) {
        std::vector<uint8_t> next;
        const bool more = mipmaps && (w > 1 || h > 1);
        // The next level is made before this one is moved into the result, which empties it. A 4 ×
        // 2 image gives 4 × 2, 2 × 1 and 1 × 1.
        if (more) next = halveRgba(level.data(), w, h);
        out.levels.push_back({w, h, std::move(level)});
        if (!more) break;
        level = std::move(next);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return out;
}

void GlTexture::uploadRgba(int width, int height, const uint8_t* rgba, bool mipmaps, int fitWidth,
                           int fitHeight) {
    upload(makeLevels(width, height, rgba, mipmaps, fitWidth, fitHeight));
}

void GlTexture::upload(const TextureLevels& levels) {
    // With no levels, the previous image and its recorded size stay as they were.
    if (levels.levels.empty()) return;
    create();
    // The filter before the images, so that the storage is sized for the levels it reads
    // (see defineTargetTexture).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    levels.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t k = 0; k < levels.levels.size(); ++k) {
        const TextureLevels::Level& l = levels.levels[k];
        // GL level 0 is the largest level kept, not necessarily the full image. The mipmap filter
        // needs the chain to run down to 1 × 1, as makeLevels builds it.
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), GL_RGBA8, l.width, l.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, l.rgba.data());
    }
    width_ = levels.levels.front().width;
    height_ = levels.levels.front().height;
    complete_ = levels.complete;
}

void GlTexture::uploadAlpha(int width, int height, const uint8_t* alpha) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < static_cast<size_t>(width * height); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = alpha[i];  // premultiplied white
        rgba[i * 4 + 3] = alpha[i];
    }
    create();
    // One level, said before the image (see defineTargetTexture).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    width_ = width;
    height_ = height;
    // Resets what an earlier upload of trimmed levels may have left false.
    complete_ = true;
}

// Leaves `unit` active, so a later create() binds its texture there too.
void GlTexture::bind(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id_);
}

}  // namespace engine
