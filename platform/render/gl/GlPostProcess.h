#pragma once
/// Bloom on a small chain of buffers. The scene's glow (colour × glow amount, from the same
/// shaders in their glow mode) is drawn straight into a buffer a quarter of the screen's size
/// and blurred, in one pass, into a buffer half that size: the glow halved (the near glow)
/// plus a wide glow around it (platform/render/GlowBlur.h has the kernel). The scene's own
/// shaders read the blurred glow as they draw the scene to the screen (see ShaderSources.h):
/// no full-size buffer, no full-size copy, no extra full-size pass.
///
/// Passes are few on purpose: on a software rasteriser every pass that another one reads
/// hands its work to the rasteriser's threads and waits for them. There the blur runs on the
/// CPU (the glow read back, blurred, uploaded: one pass fewer); on a GPU, where reading back
/// would stall it, the blur is a pass whose result is copied into the texture the scene
/// reads (through a pixel buffer, so the copy stays on the GPU: sampling a target drawn just
/// before cost Mesa's software rasteriser more in the scene pass than the copy).

#include <vector>

#include "platform/render/GlowBlur.h"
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

    /// `blurOnCpu`: blur on the CPU (for a software rasteriser) instead of in a GPU pass; the
    /// GPU pass's program is then not built.
    bool init(const std::string& versionLine, bool blurOnCpu, std::string& error,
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
    void blurOnGpu();
    void blurOnCpu();
    /// (Re)makes bloom_ at the blurred glow's size.
    void ensureBloomTexture();

    bool onCpu_ = false;
    GlShader blur_;
    GlFramebuffer glow_;     // 1/4 of the screen, with depth: the glow pass
    GlFramebuffer blurred_;  // 1/8: the GPU pass's target
    GLuint bloom_ = 0;       // the blurred glow the scene reads
    GLuint pixels_ = 0;      // the pixel buffer the GPU's copy goes through
    int bloomWidth_ = 0, bloomHeight_ = 0;
    GlowBlur cpuBlur_;
    std::vector<uint8_t> glowPixels_, bloomPixels_;  // the CPU blur's input and output
    GLuint vao_ = 0;
    int failedWidth_ = 0, failedHeight_ = 0;
};

}  // namespace engine
