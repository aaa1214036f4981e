#pragma once
/// Draws a frame's draw list (platform/render/RenderList.h) with OpenGL ES 3.0: the world's
/// backdrop, lit and neon meshes with bloom, contact shadows, world sprites and 3D text, the
/// screen overlays, then the UI canvases and 3D layers in the list's order, each 3D layer over
/// everything behind it. What is drawn, in which order and how it looks is decided by the list;
/// this backend uploads (meshes, programs, textures from the sprites' files, text bitmaps) and
/// issues it. Needs a current GL context for its whole life.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AssetReader;
struct RenderList;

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
    std::string fontFile;  ///< TrueType font for UI and 3D text, read through `fonts`
    /// Null: texts are not drawn (a warning says so).
    std::shared_ptr<const AssetReader> fonts;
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

    /// Draws `list` into the default framebuffer of `width` × `height` pixels.
    void render(const RenderList& list, int width, int height);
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
