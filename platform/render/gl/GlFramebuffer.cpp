/*
 * Builds a colour texture, an optional depth renderbuffer and the framebuffer joining them, and
 * replaces them together when the size or the use of depth changes. A successful ensure must come
 * before bindTarget or bindTexture: with the names at 0 these would select the default framebuffer
 * and no texture. A rebuild leaves framebuffer 0 bound, so bindTarget has to follow ensure.
 */
#include "platform/render/gl/GlFramebuffer.h"

namespace engine {

GlFramebuffer::~GlFramebuffer() {
    release();
}

void GlFramebuffer::release() {
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (color_) glDeleteTextures(1, &color_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    // Zeroed names make a second release harmless, and a zero fbo_ makes the next ensure rebuild
    // even at the same size.
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

void defineTargetTexture(int width, int height) {
    // The filter before the image: a driver sizes the storage when level 0 is given, for a
    // whole mipmap chain unless the filter already says that one level is read.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

bool GlFramebuffer::ensure(int width, int height, bool depth) {
    if (fbo_ && width == width_ && height == height_ && depth == hasDepth_) return true;
    release();
    width_ = width;
    height_ = height;
    hasDepth_ = depth;
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    defineTargetTexture(width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (depth) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    // The status query is about the bound framebuffer, so it comes before the unbinding.
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Dropping the rejected objects keeps the early return above from reporting them as usable on
    // the next call.
    if (!ok) release();
    return ok;
}

void GlFramebuffer::bindTarget() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

void GlFramebuffer::bindTexture(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, color_);
}

}  // namespace engine
