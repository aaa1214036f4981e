/*
 * Draws a RenderList with OpenGL: the world's glow into small buffers, then the world to the
 * screen or to a smaller buffer stretched over it, then overlays, UI canvases and 3D layers in the
 * list's order. The public class forwards to Impl, which holds the programs, meshes, textures and
 * buffers, and init() has to succeed before render() is called. The draw methods share what their
 * callers set: the list, viewProj, invTarget, bloomOn and the lights. Blending, depth and culling
 * state is handed on from step to step in the same way, so the order of the steps matters.
 */
#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/BackgroundGeometry.h"
#include "platform/render/RenderList.h"
#include "platform/render/gl/GlMesh.h"
#include "platform/render/gl/GlPostProcess.h"
#include "platform/render/gl/GlProgramCache.h"
#include "platform/render/gl/GlShader.h"
#include "platform/render/gl/GlTextCache.h"
#include "platform/render/gl/GlTextureCache.h"
#include "platform/render/gl/ShaderSources.h"

namespace engine {

namespace {

constexpr int kWorldTextPixels = 96;  // 3D text is rasterised at this em size

glm::vec4 toVec4(ColorF c) {
    return {c.r, c.g, c.b, c.a};
}
glm::vec3 toVec3(ColorF c) {
    return {c.r, c.g, c.b};
}

}  // namespace

struct GlRenderer::Impl {
    RendererOptions options;
    std::string versionLine;
    std::string warning;
    // Members are destroyed in reverse order, so declaring the cache above the shaders and post,
    // which are handed a pointer to it, keeps it alive longer than they are.
    std::unique_ptr<GlProgramCache> programs;
    GlMesh cube, sphere, quad;
    GlMesh coarseSphere;  // the balls in the glow pass
    GlShader lit, neon, unlit, quadShader;
    GlShader sky, ground;  // the background on either side of the horizon
    GlShader flat;         // the benchmark floor
    GlShader copy;         // the scene at a lower render scale, to the screen
    // flat, copy and unlit are built when first drawn: the first frame draws none of them,
    // and each program costs a software rasteriser milliseconds to start.
    bool flatBuilt = false, copyBuilt = false, unlitBuilt = false, postBuilt = false;
    RenderSettings settings;
    GlFramebuffer scaled;  // the scene when renderScale < 1
    // Bound for draws that have no texture of their own, so that they do not sample whatever the
    // previous draw left on unit 0.
    GlTexture white;
    GlTexture softDisc;  // radial falloff for contact shadows
    GlTextureCache textures;
    // Declared before texts, which is built on it, and so destroyed after it.
    std::unique_ptr<TextRasterizer> rasterizer;
    std::unique_ptr<GlTextCache> texts;  // null without a font reader
    GlPostProcess post;
    // A desktop core profile refuses to draw without a vertex array, even where no vertex buffer
    // is read; the backdrop and the full-screen copy bind this one.
    GLuint emptyVao = 0;
    RenderStats stats;

    // The layer being drawn.
    const RenderList* list = nullptr;
    // Set by drawScene() and drawFloorScene(). The draws in world space multiply it in, so one
    // issued before them would use the previous layer's camera.
    glm::mat4 viewProj{1.0f};
    bool bloomOn = false;       // the scene pass reads the blurred glow
    glm::vec2 invTarget{1.0f};  // 1 / the scene target's size
    // The list's lights, as the shaders take them.
    int lightCount = 0;
    // render() fills the first lightCount entries of these three arrays, so the list's count may
    // not exceed kMaxLights.
    glm::vec4 lightPos[RenderList::kMaxLights];
    glm::vec3 lightColor[RenderList::kMaxLights];
    float lightRange[RenderList::kMaxLights];

    bool init(std::string& error);
    /// Builds a program the first frame does not draw when it is first needed. The fragment
    /// source is `fragment` followed by `main` when given.
    bool ensureProgram(GlShader& shader, bool& built, const char* name, const char* vertex,
                       const char* fragment, const char* main = nullptr);
    bool blurOnCpu() const;
    /// Starts decoding the sprites this frame draws that are not loaded yet, so that those
    /// drawn last (the overlays and the UI) decode while the scene draws.
    void prefetchSprites();
    /// The world's glow into the post-process buffers; false when there is none this frame.
    bool drawGlow(const DrawLayer& world, int width, int height);
    /// Binds and clears what the world draws into: the screen, or at a render scale below 1 a
    /// smaller buffer (true) that finishSceneTarget() blows up to the screen.
    bool beginSceneTarget(int width, int height, int& sceneW, int& sceneH);
    void finishSceneTarget(bool viaBuffer, int width, int height);
    /// A 3D layer (or the world) into the bound target of `width` × `height`; the glow pass
    /// draws only the backdrop and opaque meshes, in their glow mode.
    void drawScene(const DrawLayer& layer, int width, int height, bool glowPass);
    void drawFloorScene(const DrawLayer& world, int width, int height);
    void setViewport(const Rect& viewport, int width, int height);
    void drawBackdrop(const DrawCamera& cam, bool glowPass);
    void drawMesh(const DrawCamera& cam, const DrawItem& item, bool blendedPass, bool glowPass);
    void drawShadows(const DrawLayer& layer);
    void drawWorldSprite(const DrawItem& item);
    void drawWorldText(const DrawItem& item);
    void drawOverlays(const DrawLayer& layer);
    void drawUi(const DrawLayer& layer, int width, int height);
    /// The screen's blending for what lies over the scene: overlays, UI, between 3D layers.
    static void screenState(int width, int height);
    void quadPixels(const glm::mat4& ortho, Rect r, const GlTexture* tex, ColorF color,
                    float radius);
};

// An explicit option wins; Auto decides by the driver's renderer name, compared in lower case.
// "llvmpipe (LLVM)" contains "llvmpipe" and gives the CPU blur, while an unknown name, or none,
// gives the GPU pass. It asks the driver, so a GL context must be current.
bool GlRenderer::Impl::blurOnCpu() const {
    if (options.bloomBlur != BloomBlur::Auto) return options.bloomBlur == BloomBlur::Cpu;
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    std::transform(renderer.begin(), renderer.end(), renderer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}

// A program of the first frame that does not build makes this return false, while trouble with the
// font only leaves a warning and the renderer runs on without text.
bool GlRenderer::Impl::init(std::string& error) {
    versionLine = options.desktopGl ? "#version 330 core" : "";
    programs = std::make_unique<GlProgramCache>(options.programFolder);
    GlProgramCache* cache = programs.get();
    const std::string common = shaders::kSurfaceCommon;
    if (!lit.build("lit", shaders::kMeshVertex, common + shaders::kLitMain, versionLine, error,
                   cache) ||
        !neon.build("neon", shaders::kMeshVertex, common + shaders::kNeonMain, versionLine, error,
                    cache) ||
        !sky.build("sky", shaders::kBackgroundVertex,
                   std::string(shaders::kBackgroundCommon) + shaders::kSkyMain, versionLine, error,
                   cache) ||
        !ground.build("ground", shaders::kBackgroundVertex,
                      std::string(shaders::kBackgroundCommon) + shaders::kGroundMain, versionLine,
                      error, cache) ||
        !quadShader.build("quad", shaders::kQuadVertex, shaders::kQuadFragment, versionLine, error,
                          cache))
        return false;
    settings = options.settings;
    // With bloom off at the start, its programs are left to drawGlow(), which builds them on the
    // first frame that wants a glow.
    if (settings.bloom) {
        if (!post.init(versionLine, blurOnCpu(), error, cache)) return false;
        postBuilt = true;
    }

    std::vector<MeshVertex> v;
    std::vector<unsigned short> i;
    GlMesh::makeCube(v, i);
    cube.upload(v, i);
    v.clear();
    i.clear();
    GlMesh::makeSphere(40, 24, v, i);
    sphere.upload(v, i);
    v.clear();
    i.clear();
    GlMesh::makeQuad(v, i);
    quad.upload(v, i);
    v.clear();
    i.clear();
    // A third of the faces: in a quarter-size buffer that is blurred after, the balls' glow
    // barely changes, and the software rasteriser sets up every triangle on the main thread.
    GlMesh::makeSphere(24, 14, v, i);
    coarseSphere.upload(v, i);
    // Mipmapped like the balls' and sprites' textures, so that untextured draws have their
    // sampler state: a software rasteriser compiles a shader variant per state (~0.7 ms each;
    // two fewer on the first frame).
    std::vector<uint8_t> px(2 * 2 * 4, 255);
    white.uploadRgba(2, 2, px.data(), true);
    {
        constexpr int n = 64;
        std::vector<uint8_t> disc(n * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Texel centres are mapped to the range -1 to 1 about the middle of the disc:
                // column 0 gives -0.984, column 63 gives 0.984.
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
                const float dy = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                uint8_t* p = &disc[static_cast<size_t>((y * n + x) * 4)];
                p[0] = p[1] = p[2] = 255;
                // A smoothstep of the distance from the rim: halfway out a is 0.5, the curve gives
                // 0.5 and alpha becomes 128. Past radius 1 the clamp gives 0, and the outermost
                // texels round to 0 as well, so the quad's square outline does not show.
                p[3] = static_cast<uint8_t>(std::lround(a * a * (3.0f - 2.0f * a) * 255.0f));
            }
        softDisc.uploadRgba(n, n, disc.data(), true);
    }
    glGenVertexArrays(1, &emptyVao);

    if (options.fonts) {
        rasterizer = std::make_unique<TextRasterizer>(options.fontFile, *options.fonts);
        if (!rasterizer->ok()) warning = "text is not drawn: " + rasterizer->error();
        texts = std::make_unique<GlTextCache>(*rasterizer);
    } else {
        warning = "text is not drawn: no reader for the font";
    }
    // One message is kept, the first: a font problem hides one from the program cache.
    if (warning.empty()) warning = programs->warning();
    return true;
}

// A failed build leaves `built` false, so the next call tries again. Callers fall back on false:
// drawMesh() uses the lit program, drawFloorScene() draws nothing, and beginSceneTarget() goes
// straight to the screen.
bool GlRenderer::Impl::ensureProgram(GlShader& shader, bool& built, const char* name,
                                     const char* vertex, const char* fragment, const char* main) {
    if (built) return true;
    std::string error;
    if (!shader.build(name, vertex, std::string(fragment) + (main ? main : ""), versionLine, error,
                      programs.get())) {
        if (warning.empty()) warning = error;
        return false;
    }
    built = true;
    return true;
}

// The inverse of the view-projection matrix yields two screen polygons, one on either side of the
// horizon, and each is drawn as a triangle fan with its corners passed as uniforms instead of
// vertices. A polygon with no corners is skipped, as when the camera sees only sky.
void GlRenderer::Impl::drawBackdrop(const DrawCamera& cam, bool glowPass) {
    // After the opaque meshes, on the far plane: only the pixels they left are shaded.
    const Backdrop& b = list->backdrop;
    glEnable(GL_DEPTH_TEST);
    // Depth on the far plane equals the cleared value of 1, which GL_LESS would reject, and the
    // backdrop would vanish.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    const BackgroundGeometry g = BackgroundGeometry::of(glm::inverse(cam.proj * cam.view));
    const glm::vec3 skyTop = toVec3(b.sky);
    const glm::vec3 fog = toVec3(cam.fog);
    auto drawSide = [&](GlShader& s, const ScreenPolygon& polygon) {
        s.use();
        // Sends polygon.count pairs of floats, starting at the first corner's x.
        glUniform2fv(s.location("uCorners"), polygon.count, &polygon.corners[0].x);
        s.set("uRayOrigin", g.rayOrigin);
        s.set("uRayU", g.rayU);
        s.set("uRayV", g.rayV);
        s.set("uSkyTop", skyTop);
        s.set("uSkyHorizon", fog * 1.25f);
        s.set("uGridColor", b.grid);
        s.set("uGlowPass", glowPass ? 1 : 0);
        s.set("uBloomOn", bloomOn && !glowPass ? 1 : 0);
        s.set("uBloom", 1);
        // Dividing by invTarget component by component gives the target's size back: (1/1280,
        // 1/720) becomes (1280, 720).
        s.set("uTargetSize", 1.0f / invTarget);
        glDrawArrays(GL_TRIANGLE_FAN, 0, polygon.count);
    };
    // The sky has no glow: the glow pass leaves it at the buffer's clear colour, black.
    if (g.sky.count > 0 && !glowPass) drawSide(sky, g.sky);
    if (g.ground.count > 0) {
        // Uniforms go to the program in use, so ground is made current before its own are set;
        // drawSide() then adds those it shares with the sky.
        ground.use();
        ground.set("uCameraPos", cam.position);
        ground.set("uFogColor", fog);
        ground.set("uFogDensity", cam.fogDensity);
        ground.set("uGroundY", b.groundY);
        drawSide(ground, g.ground);
    }
    // Switched back on here because the glow pass ends right after the backdrop, and a depth clear
    // has no effect while the mask is off.
    glDepthMask(GL_TRUE);
}

// Picks the program by the material's shader kind, sends it the item's and the frame's values,
// then draws the unit mesh. viewProj, invTarget, bloomOn and the lights must already be those of
// the current target, and the caller has set blending and depth.
void GlRenderer::Impl::drawMesh(const DrawCamera& cam, const DrawItem& item, bool blendedPass,
                                bool glowPass) {
    static const Material kDefault{};
    // An item without a material takes its shader kind, emission and shininess from a default one.
    // The colour comes from the item in either case, so a recoloured look leaves the material
    // alone.
    const Material& m = item.material ? *item.material : kDefault;
    // Drawn lit should the unlit program not build (its reason is the renderer's warning).
    const bool asUnlit = m.shader == ShaderKind::Unlit &&
                         ensureProgram(unlit, unlitBuilt, "unlit", shaders::kMeshVertex,
                                       shaders::kSurfaceCommon, shaders::kUnlitMain);
    GlShader& s = m.shader == ShaderKind::Neon ? neon : asUnlit ? unlit : lit;
    s.use();
    const glm::mat4 model = item.model();
    s.set("uModel", model);
    s.set("uViewProj", viewProj);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretched to
    // twice its width in x, a slope with normal (1, 1, 0) gets (0.5, 1, 0), still at right angles
    // to the stretched tangent (2, -1, 0). A scale of zero on an axis has no inverse.
    s.set("uNormalMat", glm::inverseTranspose(glm::mat3(model)));
    s.set("uColor", toVec4(item.color));
    s.set("uEmission", toVec3(m.emission));
    s.set("uShininess", std::max(m.shininess, 1.0f));
    s.set("uCameraPos", cam.position);
    s.set("uFogColor", toVec3(cam.fog));
    s.set("uFogDensity", cam.fogDensity);
    s.set("uAmbient", glm::vec3(0.22f, 0.2f, 0.32f));
    s.set("uBlended", blendedPass ? 1 : 0);
    s.set("uGlowPass", glowPass ? 1 : 0);
    s.set("uBloomOn", bloomOn && !glowPass ? 1 : 0);
    // Unit 1 is where drawGlow() binds the blurred glow; unit 0 is kept for the item's own
    // texture.
    s.set("uBloom", 1);
    s.set("uInvTarget", invTarget);
    s.set("uLightCount", lightCount);
    if (lightCount > 0) {
        // glm vectors are plain floats in a row, so the address of the first x serves as the start
        // of the whole array.
        glUniform4fv(s.location("uLightPos"), lightCount, &lightPos[0].x);
        glUniform3fv(s.location("uLightColor"), lightCount, &lightColor[0].x);
        glUniform1fv(s.location("uLightRange"), lightCount, lightRange);
    }
    // Tests the program and not the material's kind: an unlit material that fell back to lit must
    // set these too, or it would show the ring and core of the lit mesh drawn before it.
    if (&s == &lit) {
        s.set("uOutline", toVec4(item.outline));
        s.set("uCore", item.core);
    }
    if (m.shader == ShaderKind::Neon) {
        s.set("uScale", item.scale);
        // The conjugate of a unit quaternion is its inverse, so this matrix turns world directions
        // into the object's own axes. The scale is not part of it and is sent separately.
        s.set("uToLocal", glm::mat3_cast(glm::conjugate(item.rotation)));
    }
    // If the sprite yields no texture the mesh is still drawn, plain, with uHasTex at 0;
    // drawWorldSprite() leaves such an item out instead.
    const GlTexture* tex = item.sprite ? textures.get(item.sprite) : nullptr;
    (tex ? tex : &white)->bind(0);
    s.set("uTex", 0);
    s.set("uHasTex", tex ? 1 : 0);

    // A quad is a single sheet and has to show from behind as well. Culling is set here for each
    // mesh, so whoever draws next cannot count on how it was left.
    if (item.mesh == MeshKind::Quad)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    const GlMesh& ball = glowPass ? coarseSphere : sphere;
    (item.mesh == MeshKind::Cube ? cube : item.mesh == MeshKind::Sphere ? ball : quad).draw();
    // Counts draws, not objects: with bloom on, an opaque mesh of the world counts twice, once in
    // the glow pass and once in the scene.
    ++stats.meshes;
}

// Shadows share one texture and one set of quad uniforms, so these are set once ahead of the loop;
// placement, size and strength come with the item's matrix and colour. The caller has set
// premultiplied blending and turned depth writes off.
void GlRenderer::Impl::drawShadows(const DrawLayer& layer) {
    if (layer.pass(DrawPass::Shadow).size() == 0) return;
    quadShader.use();
    quadShader.set("uTex", 0);
    // The UI draws with the same program, and uniforms keep their values between draws, so a
    // corner radius from the last frame's UI would otherwise round off the shadows.
    quadShader.set("uRadius", 0.0f);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    softDisc.bind(0);
    for (const DrawItem* s = list->begin(layer, DrawPass::Shadow);
         s != list->end(layer, DrawPass::Shadow); ++s) {
        quadShader.set("uTransform", viewProj * s->model());
        quadShader.set("uColor", toVec4(s->color));
        quad.draw();
    }
}

void GlRenderer::Impl::drawWorldSprite(const DrawItem& item) {
    const GlTexture* tex = textures.get(item.sprite);
    // A sprite whose texture cannot be had is left out rather than shown as a white block. An item
    // with no sprite passes this test and can be a plain quad in its colour.
    if (item.sprite && !tex) return;
    quadShader.use();
    quadShader.set("uTransform", viewProj * item.model());
    quadShader.set("uColor", toVec4(item.color));
    quadShader.set("uRadius", 0.0f);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    (tex ? tex : &white)->bind(0);
    quadShader.set("uTex", 0);
    quad.draw();
}

void GlRenderer::Impl::drawWorldText(const DrawItem& item) {
    if (!texts) return;
    const TextMesh& text = *item.text;
    // TextMesh has no version counter as the UI's Text has, so 0 is passed along with the string
    // itself.
    TextTexture t = texts->get(&text, 0, text.text, kWorldTextPixels, TextAlign::Center);
    if (!t.texture) return;
    // characterSize world units per em, centred on the object.
    const float unitsPerPixel = text.characterSize / static_cast<float>(kWorldTextPixels);
    const Vec3 size(static_cast<float>(t.width) * unitsPerPixel,
                    static_cast<float>(t.height) * unitsPerPixel, 1.0f);
    quadShader.use();
    quadShader.set("uTransform", viewProj * glm::scale(item.place, item.scale * size));
    quadShader.set("uColor", toVec4(item.color));
    quadShader.set("uRadius", 0.0f);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    t.texture->bind(0);
    quadShader.set("uTex", 0);
    quad.draw();
}

// Reads `list`, so render() sets that first. Sprites in Layer3D layers are not asked for ahead;
// they are fetched when drawn.
void GlRenderer::Impl::prefetchSprites() {
    for (const DrawLayer& l : list->layers) {
        if (l.kind == DrawLayer::Kind::World) {
            for (DrawPass p : {DrawPass::Opaque, DrawPass::Blended, DrawPass::Sprite})
                for (const DrawItem* i = list->begin(l, p); i != list->end(l, p); ++i)
                    if (i->sprite) textures.prefetch(i->sprite);
        } else if (l.kind == DrawLayer::Kind::Overlays) {
            for (const DrawItem* i = list->begin(l, DrawPass::Sprite);
                 i != list->end(l, DrawPass::Sprite); ++i)
                textures.prefetch(i->sprite);
        } else if (l.kind == DrawLayer::Kind::Canvas) {
            for (uint32_t k = l.ui.begin; k < l.ui.end; ++k) {
                const UiItem& u = list->uiItems[k];
                if (u.kind != UiItem::Kind::Image || !u.sprite) continue;
                // The size is rounded up exactly as in drawUi(), so that both ask for the same
                // one: a rect of 47.2 × 20 pixels asks for 48 × 20.
                textures.prefetch(u.sprite, static_cast<int>(std::ceil(u.rect.width)),
                                  static_cast<int>(std::ceil(u.rect.height)));
            }
        }
    }
    textures.startDecoding();
}

// Opaque meshes go first to fill the depth buffer, then the backdrop in the gaps, then shadows,
// blended meshes, sprites and text, which test that depth without writing it. The size is the
// bound target's, so the same layer can be drawn into the glow buffer, a scaled buffer or the
// screen.
void GlRenderer::Impl::drawScene(const DrawLayer& layer, int width, int height, bool glowPass) {
    const DrawCamera& cam = layer.camera;
    viewProj = cam.proj * cam.view;
    setViewport(cam.viewport, width, height);
    invTarget = glm::vec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the left-handed view mirrors the meshes' counter-clockwise faces
    glDisable(GL_BLEND);
    for (const DrawItem* m = list->begin(layer, DrawPass::Opaque);
         m != list->end(layer, DrawPass::Opaque); ++m)
        drawMesh(cam, *m, false, glowPass);
    // A 3D layer lies over what is behind it: only the world has a backdrop.
    if (layer.kind == DrawLayer::Kind::World) drawBackdrop(cam, glowPass);
    // The glow pass ends here, so shadows, blended meshes, sprites and text add no glow. Depth
    // testing is left off, as at the end of the full path.
    if (glowPass) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    glEnable(GL_DEPTH_TEST);

    // Transparent things back to front; they keep the glow mask already in alpha.
    glEnable(GL_BLEND);
    // With writes off, transparent things are hidden by opaque ones in front of them but do not
    // cut holes into each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Premultiplied colour: a black shadow of alpha 0.5 over a surface of 0.8 leaves 0 + 0.8 × 0.5
    // = 0.4. The last two factors keep the target's alpha as it is.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    drawShadows(layer);
    // Blended meshes are mixed by plain alpha instead: a channel of 1 at alpha 0.5 over 0.2 gives
    // 0.5 + 0.1 = 0.6.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Nothing is sorted here; the depth order is the one the list was built in.
    for (const DrawItem* m = list->begin(layer, DrawPass::Blended);
         m != list->end(layer, DrawPass::Blended); ++m)
        drawMesh(cam, *m, true, false);

    // The last blended mesh may have left culling on, which would drop sprites and text seen from
    // behind.
    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // premultiplied quads
    for (const DrawItem* s = list->begin(layer, DrawPass::Sprite);
         s != list->end(layer, DrawPass::Sprite); ++s)
        drawWorldSprite(*s);
    for (const DrawItem* t = list->begin(layer, DrawPass::Text);
         t != list->end(layer, DrawPass::Text); ++t)
        drawWorldText(*t);
    // render() clears depth ahead of a 3D layer without touching the mask, so writes must be on
    // again by then or that clear would do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

// Draws opaque and blended meshes alike in one flat colour with depth testing, without lights,
// textures, blending or a backdrop. If the program does not build, the target stays as it was
// cleared.
void GlRenderer::Impl::drawFloorScene(const DrawLayer& world, int width, int height) {
    if (!ensureProgram(flat, flatBuilt, "flat", shaders::kMeshVertex, shaders::kFlatFragment))
        return;
    viewProj = world.camera.proj * world.camera.view;
    setViewport(world.camera.viewport, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    flat.use();
    flat.set("uViewProj", viewProj);
    for (DrawPass p : {DrawPass::Opaque, DrawPass::Blended}) {
        for (const DrawItem* item = list->begin(world, p); item != list->end(world, p); ++item) {
            flat.set("uModel", item->model());
            flat.set("uColor", toVec4(item->color));
            const MeshKind kind = item->mesh;
            (kind == MeshKind::Cube ? cube : kind == MeshKind::Sphere ? sphere : quad).draw();
            ++stats.meshes;
        }
    }
    glDisable(GL_DEPTH_TEST);
}

// Expects quadShader in use with uTex and uUvRect set. The unit quad is centred on its origin, so
// it is moved to the rect's middle and then scaled: a rect at (10, 20) of 100 × 40 pixels goes to
// (60, 40).
void GlRenderer::Impl::quadPixels(const glm::mat4& ortho, Rect r, const GlTexture* tex,
                                  ColorF color, float radius) {
    glm::mat4 m =
        glm::translate(ortho, glm::vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f));
    m = glm::scale(m, glm::vec3(r.width, r.height, 1.0f));
    quadShader.set("uTransform", m);
    quadShader.set("uColor", toVec4(color));
    quadShader.set("uSize", glm::vec2(r.width, r.height));
    // Half the shorter side is the largest radius that fits: on 100 × 40 pixels a radius of 30 is
    // cut to 20, which makes the ends half circles.
    quadShader.set("uRadius", std::min(radius, 0.5f * std::min(r.width, r.height)));
    (tex ? tex : &white)->bind(0);
    quad.draw();
}

// The camera's viewport is in fractions of the target, so one camera fits buffers of different
// sizes. A right half, x 0.5 and width 0.5, on a target 1280 wide starts at pixel 640 and is 640
// wide; fractions of a pixel are cut off.
void GlRenderer::Impl::setViewport(const Rect& vp, int width, int height) {
    glViewport(static_cast<GLint>(vp.x * static_cast<float>(width)),
               static_cast<GLint>(vp.y * static_cast<float>(height)),
               static_cast<GLsizei>(vp.width * static_cast<float>(width)),
               static_cast<GLsizei>(vp.height * static_cast<float>(height)));
}

// Ignores the camera and the object's placement: the sprite is stretched over the view whatever
// its proportions, and later items lie over earlier ones.
void GlRenderer::Impl::drawOverlays(const DrawLayer& layer) {
    quadShader.use();
    quadShader.set("uTex", 0);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    // The unit quad scaled by 2 covers clip space.
    const glm::mat4 cover = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    for (const DrawItem* s = list->begin(layer, DrawPass::Sprite);
         s != list->end(layer, DrawPass::Sprite); ++s) {
        const GlTexture* tex = textures.get(s->sprite);
        // Skipping an overlay that has no texture keeps a white sheet from covering the scene.
        if (s->sprite && !tex) continue;
        quadShader.set("uTransform", cover);
        quadShader.set("uColor", toVec4(s->color));
        quadShader.set("uRadius", 0.0f);
        (tex ? tex : &white)->bind(0);
        quad.draw();
    }
}

void GlRenderer::Impl::drawUi(const DrawLayer& layer, int width, int height) {
    // One unit is one pixel, with the origin at the bottom left and y pointing up, so a smaller y
    // is lower on the screen.
    const glm::mat4 ortho =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    quadShader.use();
    quadShader.set("uTex", 0);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    for (uint32_t i = layer.ui.begin; i < layer.ui.end; ++i) {
        const UiItem& item = list->uiItems[i];
        if (item.color.a <= 0.0f) continue;  // a faded layer's
        const Rect& r = item.rect;
        if (item.kind == UiItem::Kind::Image) {
            const GlTexture* tex = textures.get(item.sprite, static_cast<int>(std::ceil(r.width)),
                                                static_cast<int>(std::ceil(r.height)));
            if (item.sprite && !tex) continue;
            quadPixels(ortho, r, tex, item.color, item.cornerRadius);
            ++stats.uiElements;
            continue;
        }
        if (!texts) continue;
        const Text& txt = *item.text;
        const int px = item.pixelSize;
        TextTexture t = texts->get(&txt, txt.version(), txt.text(), px, txt.align);
        if (!t.texture) continue;
        const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
        // Text wider than its rect is not cut. Centred, it hangs over evenly: 120 pixels in a rect
        // of 100 start 10 to the left of it.
        float x = txt.align == TextAlign::Left    ? r.x
                  : txt.align == TextAlign::Right ? r.x + r.width - w
                                                  : r.x + (r.width - w) * 0.5f;
        // Centre the capitals of the block of lines on the rect.
        const float block = static_cast<float>((t.lines - 1) * t.lineSkip) + t.capHeight;
        const float firstBaseline = r.y + r.height * 0.5f + block * 0.5f - t.capHeight;
        const float top = firstBaseline + t.ascent;
        // Whole-pixel positions at the texture's own size put each texel on one screen pixel; a
        // fractional offset would soften the letters.
        Rect q{std::round(x), std::round(top - h), w, h};
        // The shadow's alpha follows the text's, so both fade together.
        ColorF shadow{0.0f, 0.0f, 0.04f, item.color.a * 0.45f};
        // The drop grows with the text but is at least one pixel: size 40 gives 1.8, rounded to 2,
        // and size 10 gives 0.45, raised to 1.
        const float drop = std::max(1.0f, std::round(static_cast<float>(px) * 0.045f));
        // Drawn before the text, so that it lies beneath it.
        quadPixels(ortho, Rect{q.x, q.y - drop, w, h}, t.texture, shadow, 0.0f);
        quadPixels(ortho, q, t.texture, item.color, 0.0f);
        ++stats.uiElements;
    }
}

// Sets everything the 2D draws rely on, since drawScene() leaves its own viewport and blending
// behind. Unlike there, alpha is blended along with the colour.
void GlRenderer::Impl::screenState(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Draws the world a first time at the glow buffer's size. drawScene() sets viewProj, invTarget and
// the viewport anew for the real scene, so nothing of that size carries over. Returning false
// makes render() draw the frame without bloom.
bool GlRenderer::Impl::drawGlow(const DrawLayer& world, int width, int height) {
    if (!postBuilt) {
        std::string error;
        postBuilt = post.init(versionLine, blurOnCpu(), error, programs.get());
        if (!postBuilt && warning.empty()) warning = error;
    }
    if (!postBuilt || !post.beginGlow(width, height)) return false;
    // Last frame's value may still be true; render() sets it again from this method's result.
    bloomOn = false;
    GlPostProcess::unbindBloom(1);
    drawScene(world, post.glowWidth(), post.glowHeight(), true);
    post.blur();
    post.bindBloom(1);
    return true;
}

bool GlRenderer::Impl::beginSceneTarget(int width, int height, int& sceneW, int& sceneH) {
    sceneW = width;
    sceneH = height;
    bool viaBuffer = false;
    if (settings.renderScale < 1.0f && !settings.floorPass) {
        // At scale 0.5 a screen of 1280 × 720 gives a buffer of 640 × 360. The lower bound of 1
        // keeps a tiny window from asking for an empty buffer.
        const int w = std::max(
            1, static_cast<int>(std::lround(static_cast<float>(width) * settings.renderScale)));
        const int h = std::max(
            1, static_cast<int>(std::lround(static_cast<float>(height) * settings.renderScale)));
        // Without the copy program or the buffer, the scene is drawn at full size on the screen
        // and false is returned, so finishSceneTarget() has nothing to do.
        viaBuffer = ensureProgram(copy, copyBuilt, "copy", shaders::kScreenVertex,
                                  shaders::kCopyFragment) &&
                    scaled.ensure(w, h, true);
        if (viaBuffer) {
            sceneW = w;
            sceneH = h;
        }
    }
    if (viaBuffer) {
        scaled.bindTarget();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    const ColorF bg = list->clear;
    // glClear obeys both the scissor box and the depth mask, so neither may be left over from
    // earlier drawing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // The scene keeps its glow mask in alpha, so this starts at 0 whatever alpha the list's clear
    // colour has.
    glClearColor(bg.r, bg.g, bg.b, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return viaBuffer;
}

void GlRenderer::Impl::finishSceneTarget(bool viaBuffer, int width, int height) {
    if (!viaBuffer) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    copy.use();
    scaled.bindTexture(0);
    copy.set("uSrc", 0);
    glBindVertexArray(emptyVao);
    // The three vertices come without a vertex buffer; with blending and depth testing off they
    // simply replace what the screen held.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

// Needs a current GL context, since programs, meshes and textures are created straight away.
bool GlRenderer::init(const RendererOptions& options, std::string& error) {
    impl_->options = options;
    return impl_->init(error);
}

const std::string& GlRenderer::warning() const {
    return impl_->warning;
}
// Frees the cached text textures; drawing asks the cache for them again.
void GlRenderer::releaseRebuildable() {
    if (impl_->texts) impl_->texts->clear();
}

const RenderStats& GlRenderer::stats() const {
    return impl_->stats;
}

void GlRenderer::setSettings(const RenderSettings& settings) {
    Impl& r = *impl_;
    if (settings == r.settings) return;
    r.settings = settings;
    // Clamped after the comparison above, so a request of 0.1 is stored as 0.25 and settings()
    // reports that.
    r.settings.renderScale = std::clamp(settings.renderScale, 0.25f, 1.0f);
    // Buffers are freed as soon as the settings have no use for them; beginGlow() and
    // beginSceneTarget() make them again on demand.
    if (!settings.bloom) r.post.release();
    if (r.settings.renderScale >= 1.0f) r.scaled.release();
}

const RenderSettings& GlRenderer::settings() const {
    return impl_->settings;
}

// Draws one frame from a list that must stay unchanged until this returns, as the draw methods
// read it through a pointer. The lights are copied once and serve the world and the 3D layers
// alike.
void GlRenderer::render(const RenderList& list, int width, int height) {
    Impl& r = *impl_;
    r.list = &list;
    r.stats.meshes = r.stats.uiElements = 0;
    r.lightCount = list.lightCount;
    for (int i = 0; i < list.lightCount; ++i) {
        r.lightPos[i] = list.lights[i].position;
        r.lightColor[i] = list.lights[i].color;
        r.lightRange[i] = list.lights[i].range;
    }
    const RenderSettings& set = r.settings;
    const DrawLayer* world = list.world();
    if (!set.floorPass) r.prefetchSprites();

    // The glow first, into its small buffers, so the scene can go straight to its target.
    r.bloomOn = world && set.bloom && !set.floorPass && r.drawGlow(*world, width, height);

    int sceneW = width, sceneH = height;
    const bool viaBuffer = r.beginSceneTarget(width, height, sceneW, sceneH);
    // The floor pass goes straight to the screen and ends the frame here, without overlays, UI or
    // 3D layers.
    if (set.floorPass) {
        if (world) r.drawFloorScene(*world, sceneW, sceneH);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (world) r.drawScene(*world, sceneW, sceneH, false);
    // The scaled scene has to reach the screen before the layers, which are drawn there at full
    // size, or it would cover them.
    r.finishSceneTarget(viaBuffer, width, height);

    // Then everything over the world, in the list's order.
    Impl::screenState(width, height);
    for (const DrawLayer& layer : list.layers) {
        switch (layer.kind) {
            case DrawLayer::Kind::World:
                break;
            case DrawLayer::Kind::Overlays:
                r.drawOverlays(layer);
                break;
            case DrawLayer::Kind::Canvas:
                r.drawUi(layer, width, height);
                break;
            case DrawLayer::Kind::Layer3D:
                glClear(GL_DEPTH_BUFFER_BIT);  // in front of everything drawn so far
                // The blurred glow still bound on unit 1 is the world's; a layer reading it would
                // shine where the world behind it glows.
                r.bloomOn = false;
                r.drawScene(layer, width, height, false);
                Impl::screenState(width, height);
                break;
        }
    }
    if (r.texts) {
        r.texts->endFrame();
        r.stats.textBuilds = r.texts->builds();
    }
    r.stats.programsLoaded = r.programs->loaded();
    glDisable(GL_BLEND);
    r.list = nullptr;
}

// Returns RGBA bytes with the top row first, 1280 × 720 × 4 = 3686400 of them for that size. Read
// the frame before the buffers are swapped, as the back buffer's content is undefined afterwards.
std::vector<uint8_t> GlRenderer::readPixels(int width, int height) const {
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    readRows(width, height, 0, height, px.data());
    return px;
}

// `out` must have room for width × rows × 4 bytes, and `top` counts down from the image's upper
// edge.
void GlRenderer::readRows(int width, int height, int top, int rows, uint8_t* out) const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: 50 rows from row 100 of a 720 high image start at GL row
    // 570.
    glReadPixels(0, height - top - rows, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // GL rows run bottom-up; images top-down.
    const size_t row = static_cast<size_t>(width) * 4;
    // Rows are swapped in place from both ends; with 5 rows, 0 trades with 4 and 1 with 3, and the
    // middle one stays.
    for (int y = 0; y < rows / 2; ++y)
        std::swap_ranges(out + static_cast<size_t>(y) * row, out + static_cast<size_t>(y + 1) * row,
                         out + static_cast<size_t>(rows - 1 - y) * row);
}

}  // namespace engine
