#pragma once
/// Bloom: the scene is drawn into an off-screen buffer whose alpha is a glow mask; the glow
/// is extracted at a quarter of the resolution, blurred at two widths and added back when
/// the scene is composited to the screen. With bloom off the scene is drawn straight to the
/// screen and nothing here is used.

#include "platform/render/gl/GlFramebuffer.h"
#include "platform/render/gl/GlShader.h"

namespace engine {

class GlPostProcess {
public:
    bool init(const std::string& versionLine, std::string& error);
    /// Makes the scene buffer the target; false when off-screen buffers are unavailable
    /// (then it stays false for that size, without retrying every frame).
    bool beginScene(int width, int height);
    /// Draws the composited image to the default framebuffer (viewport = whole screen).
    void composite(int screenWidth, int screenHeight);

private:
    GlShader bright_, blur_, composite_;
    GlFramebuffer scene_, quarterA_, quarterB_, eighthA_, eighthB_;
    GLuint vao_ = 0;
    int failedWidth_ = 0, failedHeight_ = 0;
};

}  // namespace engine
