#include "platform/render/gl/GlPostProcess.h"

#include <algorithm>

#include "platform/render/gl/ShaderSources.h"

namespace engine {

namespace {

// How strongly the two glow widths are laid over the scene.
constexpr float kNearWeight = 0.9f * 0.85f;
constexpr float kWideWeight = 1.0f * 0.85f;

}  // namespace

bool GlPostProcess::init(const std::string& versionLine, std::string& error) {
    if (!blur_.build("bloom", shaders::kScreenVertex, shaders::kBloomFragment, versionLine, error))
        return false;
    glGenVertexArrays(1, &vao_);  // the full-screen triangle needs no attributes
    return true;
}

bool GlPostProcess::beginGlow(int width, int height) {
    if (width == failedWidth_ && height == failedHeight_) return false;
    auto part = [](int n, int d) { return std::max(1, n / d); };
    if (!glow_.ensure(part(width, 4), part(height, 4), true) ||
        !bloom_.ensure(part(width, 8), part(height, 8), false)) {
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
    bloom_.bindTarget();
    blur_.use();
    glow_.bindTexture(0);
    blur_.set("uGlow", 0);
    blur_.set("uTexel", glm::vec2(1.0f / static_cast<float>(glow_.width()),
                                  1.0f / static_cast<float>(glow_.height())));
    blur_.set("uNearWeight", kNearWeight);
    blur_.set("uWideWeight", kWideWeight);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlPostProcess::bindBloom(int unit) const {
    bloom_.bindTexture(unit);
    glActiveTexture(GL_TEXTURE0);
}

void GlPostProcess::release() {
    glow_.release();
    bloom_.release();
}

}  // namespace engine
