#pragma once
/// An off-screen RGBA8 colour target (optionally with depth) that can be sampled after it
/// has been drawn: the bloom chain and the scene at a lower render scale.

#include "platform/render/gl/GlHeaders.h"

namespace engine {

/// Gives the bound 2D texture an empty `width` × `height` RGBA8 image, filtered linearly and
/// clamped at its edges: what a colour target, or a copy of one, is sampled as.
void defineTargetTexture(int width, int height);

class GlFramebuffer {
public:
    GlFramebuffer() = default;
    ~GlFramebuffer();
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    /// (Re)creates the buffer when the size changed; false when the driver rejects it.
    bool ensure(int width, int height, bool depth);
    void bindTarget() const;
    void bindTexture(int unit) const;
    int width() const { return width_; }
    int height() const { return height_; }
    /// Frees the GL objects; `ensure` makes them again.
    void release();

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool hasDepth_ = false;
};

}  // namespace engine
