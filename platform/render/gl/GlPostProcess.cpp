/*
 * Turns a glow drawn by the caller into a small blurred texture for the scene's shaders. A frame
 * calls beginGlow, draws, then calls blur and bindBloom, and goes on only if beginGlow returned
 * true; init comes before all of them. The mode chosen in init decides whether blur goes through
 * client memory or through a shader pass and a pixel buffer, but both end in bloom_, so bindBloom
 * need not know which ran.
 */
#include "platform/render/gl/GlPostProcess.h"

#include <algorithm>

#include "platform/render/gl/ShaderSources.h"

namespace engine {

bool GlPostProcess::init(const std::string& versionLine, bool blurOnCpu, std::string& error,
                         GlProgramCache* programs) {
    onCpu_ = blurOnCpu;
    if (onCpu_) return true;
    if (!blur_.build("bloom", shaders::kScreenVertex, shaders::kBloomFragment, versionLine, error,
                     programs))
        return false;
    glGenVertexArrays(1, &vao_);  // the full-screen triangle needs no attributes
    return true;
}

bool GlPostProcess::beginGlow(int width, int height) {
    // A size that failed is refused at once; another size is tried afresh.
    if (width == failedWidth_ && height == failedHeight_) return false;
    // The glow exactly twice the blurred glow's size, so that each bilinear read of the blur
    // takes four glow texels whole.
    const int blurredW = std::max(1, width / 8), blurredH = std::max(1, height / 8);
    // For 1080 × 1920 the blurred size is 135 × 240 and the glow 270 × 480. The second target is
    // made only for the shader pass.
    if (!glow_.ensure(2 * blurredW, 2 * blurredH, true) ||
        (!onCpu_ && !blurred_.ensure(blurredW, blurredH, false))) {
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
    if (onCpu_)
        blurOnCpu();
    else
        blurOnGpu();
}

void GlPostProcess::ensureBloomTexture() {
    // beginGlow makes both glow sizes even, so this halving is exact and equals the size of
    // blurred_.
    const int w = glow_.width() / 2, h = glow_.height() / 2;
    if (bloom_ && w == bloomWidth_ && h == bloomHeight_) return;
    if (!bloom_) glGenTextures(1, &bloom_);
    bloomWidth_ = w;
    bloomHeight_ = h;
    glBindTexture(GL_TEXTURE_2D, bloom_);
    defineTargetTexture(w, h);
    if (!onCpu_) {
        if (!pixels_) glGenBuffers(1, &pixels_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pixels_);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(w) * h * 4, nullptr,
                     GL_STREAM_COPY);
        // Left bound, the buffer would make a later glReadPixels treat its pointer as an offset
        // into it.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
}

void GlPostProcess::blurOnCpu() {
    ensureBloomTexture();
    const int w = bloomWidth_, h = bloomHeight_;
    glowPixels_.resize(static_cast<size_t>(glow_.width()) * glow_.height() * 4);
    bloomPixels_.resize(static_cast<size_t>(w) * h * 4);
    glow_.bindTarget();  // the read framebuffer too; RGBA8 rows suit any row alignment
    glReadPixels(0, 0, glow_.width(), glow_.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                 glowPixels_.data());
    cpuBlur_.run(glowPixels_.data(), w, h, kBloomKernel, bloomPixels_.data());
    glBindTexture(GL_TEXTURE_2D, bloom_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bloomPixels_.data());
}

// Leaves depth test, blending and culling switched off and its own program, vertex array and
// target bound; whoever draws next must set what it needs.
void GlPostProcess::blurOnGpu() {
    ensureBloomTexture();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao_);
    blur_.use();
    blur_.set("uSrc", 0);
    blurred_.bindTarget();  // the read framebuffer of the copy below too
    glow_.bindTexture(0);
    // The step is one texel of the glow being read, not of the smaller target.
    blur_.set("uTexel", glm::vec2(1.0f / static_cast<float>(glow_.width()),
                                  1.0f / static_cast<float>(glow_.height())));
    const BloomKernel& k = kBloomKernel;
    blur_.set("uWeights", glm::vec4(k.centre, k.diagonal, k.axis, k.far));
    glDrawArrays(GL_TRIANGLES, 0, 3);

    const int w = bloomWidth_, h = bloomHeight_;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixels_);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, so no pixels reach
    // client memory.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, bloom_);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixels_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void GlPostProcess::bindBloom(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, bloom_);
    // Going back to unit 0 keeps later texture binds and uploads from hitting the bloom's unit.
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
    blurred_.release();
    if (bloom_) glDeleteTextures(1, &bloom_);
    if (pixels_) glDeleteBuffers(1, &pixels_);
    // Zeroed names and sizes make ensureBloomTexture start anew. The program built by init stays,
    // so beginGlow can follow without another init.
    bloom_ = pixels_ = 0;
    bloomWidth_ = bloomHeight_ = 0;
    glowPixels_ = {};
    bloomPixels_ = {};
}

}  // namespace engine
