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
    if (!id_) glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

bool GlTexture::loadPng(const std::vector<uint8_t>& png, const std::string& what,
                        std::string& error) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px =
        png.size() > static_cast<size_t>(INT32_MAX)
            ? nullptr
            : stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    if (!px) {
        error = what + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
        return false;
    }
    uploadRgba(w, h, px, true);
    stbi_image_free(px);
    return true;
}

void GlTexture::uploadRgba(int width, int height, const uint8_t* rgba, bool mipmaps) {
    // Premultiplied, so filtering never bleeds the colour of transparent texels into edges.
    std::vector<uint8_t> pre(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < pre.size(); i += 4) {
        unsigned a = rgba[i + 3];
        pre[i + 0] = static_cast<uint8_t>((rgba[i + 0] * a + 127) / 255);
        pre[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
        pre[i + 2] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
        pre[i + 3] = static_cast<uint8_t>(a);
    }
    create();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pre.data());
    if (mipmaps) {
        // Levels of our own rather than glGenerateMipmap: see MipChain.h.
        std::vector<uint8_t> level = std::move(pre);
        int w = width, h = height;
        for (GLint k = 1; w > 1 || h > 1; ++k) {
            level = halveRgba(level.data(), w, h);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            glTexImage2D(GL_TEXTURE_2D, k, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    width_ = width;
    height_ = height;
}

void GlTexture::uploadAlpha(int width, int height, const uint8_t* alpha) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < static_cast<size_t>(width * height); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = alpha[i];  // premultiplied white
        rgba[i * 4 + 3] = alpha[i];
    }
    create();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    width_ = width;
    height_ = height;
}

void GlTexture::bind(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id_);
}

}  // namespace engine
