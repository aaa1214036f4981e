#include "platform/render/gl/GlPostProcess.h"

#include <algorithm>

#include "platform/render/gl/ShaderSources.h"

namespace engine {

bool GlPostProcess::init(const std::string& versionLine, std::string& error) {
    if (!bright_.build("bright", shaders::kScreenVertex, shaders::kBrightFragment, versionLine,
                       error))
        return false;
    if (!blur_.build("blur", shaders::kScreenVertex, shaders::kBlurFragment, versionLine, error))
        return false;
    if (!composite_.build("composite", shaders::kScreenVertex, shaders::kCompositeFragment,
                          versionLine, error))
        return false;
    glGenVertexArrays(1, &vao_);  // the full-screen triangle needs no attributes
    return true;
}

bool GlPostProcess::beginScene(int width, int height) {
    if (width == failedWidth_ && height == failedHeight_) return false;
    const int qw = std::max(1, width / 4), qh = std::max(1, height / 4);
    const int ew = std::max(1, width / 8), eh = std::max(1, height / 8);
    if (!scene_.ensure(width, height, true) || !quarterA_.ensure(qw, qh, false) ||
        !quarterB_.ensure(qw, qh, false) || !eighthA_.ensure(ew, eh, false) ||
        !eighthB_.ensure(ew, eh, false)) {
        failedWidth_ = width;
        failedHeight_ = height;
        return false;
    }
    scene_.bindTarget();
    return true;
}

void GlPostProcess::composite(int screenWidth, int screenHeight) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao_);

    // Glow mask → quarter resolution.
    quarterA_.bindTarget();
    bright_.use();
    scene_.bindTexture(0);
    bright_.set("uScene", 0);
    bright_.set("uTexel", glm::vec2(1.0f / static_cast<float>(scene_.width()),
                                    1.0f / static_cast<float>(scene_.height())));
    glDrawArrays(GL_TRIANGLES, 0, 3);

    auto blurPass = [&](GlFramebuffer& src, GlFramebuffer& dst, bool horizontal) {
        dst.bindTarget();
        blur_.use();
        src.bindTexture(0);
        blur_.set("uSrc", 0);
        glm::vec2 texel(1.0f / static_cast<float>(src.width()),
                        1.0f / static_cast<float>(src.height()));
        blur_.set("uDir", horizontal ? glm::vec2(texel.x, 0.0f) : glm::vec2(0.0f, texel.y));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    blurPass(quarterA_, quarterB_, true);
    blurPass(quarterB_, quarterA_, false);
    // A wider level from the blurred quarter.
    blurPass(quarterA_, eighthA_, true);
    blurPass(eighthA_, eighthB_, false);
    blurPass(eighthB_, eighthA_, true);
    blurPass(eighthA_, eighthB_, false);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    composite_.use();
    scene_.bindTexture(0);
    quarterA_.bindTexture(1);
    eighthB_.bindTexture(2);
    composite_.set("uScene", 0);
    composite_.set("uBloomNear", 1);
    composite_.set("uBloomWide", 2);
    composite_.set("uBloomStrength", 0.85f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace engine
