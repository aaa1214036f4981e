#include "platform/render/gl/GlPostProcess.h"

#include <algorithm>

#include "platform/render/gl/ShaderSources.h"

namespace engine {

namespace {

// How strongly the two glow widths are laid over the scene.
constexpr float kNearWeight = 0.9f * 0.85f;
constexpr float kWideWeight = 1.0f * 0.85f;
// The wide glow's kernel on the near glow's texels (centre, four diagonals at 1.5, four on
// the axes at 1.5 and four at 3; it sums to 1), fitted to what a further halving blown up
// again gave: the same glow, one pass and one buffer fewer.
constexpr float kWideCentre = 0.06916f, kWideDiagonal = 0.13346f, kWideAxis = 0.05994f,
                kWideFar = 0.03931f;

}  // namespace

bool GlPostProcess::init(const std::string& versionLine, std::string& error,
                         GlProgramCache* programs) {
    if (!blur_.build("bloom", shaders::kScreenVertex, shaders::kBloomFragment, versionLine, error,
                     programs))
        return false;
    glGenVertexArrays(1, &vao_);  // the full-screen triangle needs no attributes
    return true;
}

bool GlPostProcess::beginGlow(int width, int height) {
    if (width == failedWidth_ && height == failedHeight_) return false;
    auto part = [](int n, int d) { return std::max(1, n / d); };
    if (!glow_.ensure(part(width, 4), part(height, 4), true) ||
        !near_.ensure(part(width, 8), part(height, 8), false) ||
        !mixed_.ensure(part(width, 8), part(height, 8), false)) {
        release();
        failedWidth_ = width;
        failedHeight_ = height;
        return false;
    }
    glow_.bindTarget();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void GlPostProcess::blur() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao_);
    blur_.use();
    blur_.set("uSrc", 0);
    auto pass = [&](const GlFramebuffer& src, const GlFramebuffer& dst, bool wide, glm::vec2 radii,
                    glm::vec4 weights) {
        dst.bindTarget();
        src.bindTexture(0);
        blur_.set("uTexel", glm::vec2(1.0f / static_cast<float>(src.width()),
                                      1.0f / static_cast<float>(src.height())));
        blur_.set("uWide", wide ? 1 : 0);
        blur_.set("uRadii", radii);
        blur_.set("uWeights", weights);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    // Halved: the centre half, each diagonal tap an eighth.
    pass(glow_, near_, false, glm::vec2(0.5f, 0.0f), glm::vec4(0.5f, 0.125f, 0.0f, 0.0f));
    pass(near_, mixed_, true, glm::vec2(1.5f, 3.0f),
         glm::vec4(kNearWeight + kWideWeight * kWideCentre, kWideWeight * kWideDiagonal,
                   kWideWeight * kWideAxis, kWideWeight * kWideFar));
    handOff();
}

void GlPostProcess::handOff() {
    const int w = mixed_.width(), h = mixed_.height();
    if (!handoff_ || w != handoffWidth_ || h != handoffHeight_) {
        if (!handoff_) glGenTextures(1, &handoff_);
        if (!pixels_) glGenBuffers(1, &pixels_);
        handoffWidth_ = w;
        handoffHeight_ = h;
        glBindTexture(GL_TEXTURE_2D, handoff_);
        defineTargetTexture(w, h);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pixels_);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(w) * h * 4, nullptr,
                     GL_STREAM_COPY);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    mixed_.bindTarget();  // the read framebuffer too; RGBA8 rows suit any row alignment
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixels_);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, handoff_);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixels_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void GlPostProcess::bindBloom(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, handoff_);
    glActiveTexture(GL_TEXTURE0);
}

void GlPostProcess::unbindBloom(int unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

GlPostProcess::~GlPostProcess() {
    release();
}

void GlPostProcess::release() {
    glow_.release();
    near_.release();
    mixed_.release();
    if (handoff_) glDeleteTextures(1, &handoff_);
    if (pixels_) glDeleteBuffers(1, &pixels_);
    handoff_ = pixels_ = 0;
    handoffWidth_ = handoffHeight_ = 0;
}

}  // namespace engine
