#pragma once
/// Draws a scene with OpenGL ES 3.0: the sky and ground grid, lit and neon meshes
/// through the main camera with bloom, world sprites and 3D text, the screen overlays, then
/// the UI canvases and 3D layers back to front (platform/render/LayerOrder.h), each 3D layer
/// over everything behind it. It reads the scene and the UI layout the engine made at the end
/// of the frame and changes neither, but a sprite it meets first is loaded into the asset
/// store as it draws. Needs a current GL context for its whole life.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AssetStore;
class Camera;
class Scene;
class UISystem;

/// What one frame draws; the driver fills it from its engine.
struct RenderView {
    const Scene& scene;
    const UISystem& ui;  ///< as laid out at the end of the frame
    AssetStore& assets;  ///< sprites of materials and UI images
    Camera* camera;      ///< the main camera; null (or inactive): no 3D scene
};

/// What a frame costs to draw; may change between frames.
struct RenderSettings {
    bool bloom = true;  ///< the glow around neon and bright things
    float renderScale =
        1.0f;  ///< the 3D scene's resolution, a fraction of the screen's (UI stays sharp)
    /// Benchmark floor: the scene's meshes in one flat colour each, nothing else drawn.
    bool floorPass = false;
    bool operator==(const RenderSettings&) const = default;
};

/// Where the bloom's blur runs. Auto takes the CPU when the GL driver is a software
/// rasteriser (it draws on the CPU anyway, and each pass hands its work to its threads and
/// waits), the GPU otherwise (reading a buffer back would stall it).
enum class BloomBlur { Auto, Gpu, Cpu };

struct RendererOptions {
    std::string fontFile;     ///< TrueType font for UI and 3D text
    RenderSettings settings;  ///< the first frame's
    bool desktopGl = false;   ///< the context is desktop GL 3.3 rather than ES 3.0
    /// Where linked programs are kept for the next launch (platform/render/gl/
    /// GlProgramCache.h); empty: every launch compiles them.
    std::string programFolder;
    BloomBlur bloomBlur = BloomBlur::Auto;
};

struct RenderStats {
    int meshes = 0;
    int uiElements = 0;
    uint64_t textBuilds = 0;  ///< text textures built so far
    int programsLoaded = 0;   ///< programs taken from the program folder, not compiled
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders and builds the meshes; false with `error` set on failure.
    bool init(const RendererOptions& options, std::string& error);
    /// Non-fatal problems found by init (an unusable font: texts are not drawn).
    const std::string& warning() const;

    void setSettings(const RenderSettings& settings);
    const RenderSettings& settings() const;

    /// Draws one frame into the default framebuffer of `width` × `height` pixels.
    void render(const RenderView& frame, int width, int height);
    /// Frees what the next frames rebuild on demand (the text textures), for low memory.
    void releaseRebuildable();
    /// The default framebuffer's pixels: RGBA8, top row first.
    std::vector<uint8_t> readPixels(int width, int height) const;
    /// `rows` rows of them starting `top` rows below the top, into `out` (`width * 4` bytes a
    /// row), so a caller can take a frame a band at a time.
    void readRows(int width, int height, int top, int rows, uint8_t* out) const;
    const RenderStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
