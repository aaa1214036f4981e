#include "platform/render/gl/GlPostProcess.h"

#include <algorithm>

#include "platform/render/gl/ShaderSources.h"

namespace engine {

namespace {

// How strongly the two glow widths are laid over the scene.
constexpr float kNearWeight = 0.9f * 0.85f;
constexpr float kWideWeight = 1.0f * 0.85f;
// The second halving reaches twice as far: a wide glow from one pass.
constexpr float kWideSpread = 2.0f;

}  // namespace

bool GlPostProcess::init(const std::string& versionLine, std::string& error) {
    if (!down_.build("bloom down", shaders::kScreenVertex, shaders::kBloomDownFragment, versionLine,
                     error))
        return false;
    if (!up_.build("bloom up", shaders::kScreenVertex, shaders::kBloomUpFragment, versionLine,
                   error))
        return false;
    glGenVertexArrays(1, &vao_);  // the full-screen triangle needs no attributes
    return true;
}

bool GlPostProcess::beginGlow(int width, int height) {
    if (width == failedWidth_ && height == failedHeight_) return false;
    auto part = [](int n, int d) { return std::max(1, n / d); };
    if (!glow_.ensure(part(width, 4), part(height, 4), true) ||
        !near_.ensure(part(width, 8), part(height, 8), false) ||
        !wide_.ensure(part(width, 16), part(height, 16), false) ||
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
    down_.use();
    down_.set("uSrc", 0);
    auto halve = [&](const GlFramebuffer& src, const GlFramebuffer& dst, float spread) {
        dst.bindTarget();
        src.bindTexture(0);
        down_.set("uHalfTexel", glm::vec2(0.5f / static_cast<float>(src.width()),
                                          0.5f / static_cast<float>(src.height())));
        down_.set("uSpread", spread);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    halve(glow_, near_, 1.0f);
    halve(near_, wide_, kWideSpread);

    mixed_.bindTarget();
    up_.use();
    wide_.bindTexture(0);
    near_.bindTexture(1);
    up_.set("uWide", 0);
    up_.set("uNear", 1);
    up_.set("uHalfTexel", glm::vec2(0.5f / static_cast<float>(wide_.width()),
                                    0.5f / static_cast<float>(wide_.height())));
    up_.set("uWideWeight", kWideWeight);
    up_.set("uNearWeight", kNearWeight);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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

GlPostProcess::~GlPostProcess() {
    release();
}

void GlPostProcess::release() {
    glow_.release();
    near_.release();
    wide_.release();
    mixed_.release();
    if (handoff_) glDeleteTextures(1, &handoff_);
    if (pixels_) glDeleteBuffers(1, &pixels_);
    handoff_ = pixels_ = 0;
    handoffWidth_ = handoffHeight_ = 0;
}

}  // namespace engine
