#pragma once
/// Bloom on a small chain of buffers. The scene's glow (colour × glow amount, from the same
/// shaders in their glow mode) is drawn straight into a buffer a quarter of the screen's size,
/// halved (five taps) into a near glow an eighth of the screen's size, and widened from there
/// in one more pass (thirteen taps) that adds the near and the wide glow into one buffer; the
/// scene's own shaders read the sum back as they draw the scene to the screen (see
/// ShaderSources.h): no full-size buffer, no full-size copy, no extra full-size pass. Passes
/// are few on purpose: on a software rasteriser a pass that reads the one before waits for
/// it to finish. The sum reaches the scene as a copy in a plain texture (through a pixel
/// buffer, so the copy stays on the GPU): sampling the texture a recent pass drew into cost
/// Mesa's software rasteriser more CPU time in the scene pass than the copy of a buffer an
/// eighth of the screen's size.

#include "platform/render/gl/GlFramebuffer.h"
#include "platform/render/gl/GlShader.h"

namespace engine {

class GlProgramCache;

class GlPostProcess {
public:
    GlPostProcess() = default;
    ~GlPostProcess();
    GlPostProcess(const GlPostProcess&) = delete;
    GlPostProcess& operator=(const GlPostProcess&) = delete;

    bool init(const std::string& versionLine, std::string& error,
              GlProgramCache* programs = nullptr);
    /// Makes the glow buffer (with depth) the target and clears it; false when off-screen
    /// buffers are unavailable (then it stays false for that size, without retrying).
    bool beginGlow(int width, int height);
    int glowWidth() const { return glow_.width(); }
    int glowHeight() const { return glow_.height(); }
    /// Blurs the glow drawn since beginGlow.
    void blur();
    /// Binds the blurred glow (after blur) for the scene's shaders to read.
    void bindBloom(int unit) const;
    /// Leaves `unit` empty, as it is on the first frame, while the glow is drawn: the glow
    /// reads no bloom, and with last frame's left bound every glow pass after the first would
    /// be another draw state (a software rasteriser compiles a shader variant for each).
    static void unbindBloom(int unit);
    /// Frees the buffers (bloom switched off); they are made again when next needed.
    void release();

private:
    /// Copies mixed_ into handoff_, (re)made at mixed_'s size.
    void handOff();

    GlShader blur_;
    GlFramebuffer glow_;   // 1/4 of the screen, with depth: the glow pass
    GlFramebuffer near_;   // 1/8: the glow, halved
    GlFramebuffer mixed_;  // 1/8: near + its wide blur
    GLuint handoff_ = 0;   // mixed_'s copy, which the scene reads
    GLuint pixels_ = 0;    // the pixel buffer the copy goes through
    int handoffWidth_ = 0, handoffHeight_ = 0;
    GLuint vao_ = 0;
    int failedWidth_ = 0, failedHeight_ = 0;
};

}  // namespace engine
