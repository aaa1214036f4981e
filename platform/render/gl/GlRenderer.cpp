#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/assets/AssetStore.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/core/Scene.h"
#include "platform/render/BackgroundGeometry.h"
#include "platform/render/Camera.h"
#include "platform/render/LayerOrder.h"
#include "platform/render/Renderers.h"
#include "platform/render/gl/GlMesh.h"
#include "platform/render/gl/GlPostProcess.h"
#include "platform/render/gl/GlProgramCache.h"
#include "platform/render/gl/GlShader.h"
#include "platform/render/gl/GlTextCache.h"
#include "platform/render/gl/GlTextureCache.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

constexpr int kMaxLights = 4;
constexpr int kWorldTextPixels = 96;  // 3D text is rasterised at this em size

glm::vec4 toVec4(ColorF c) {
    return {c.r, c.g, c.b, c.a};
}
glm::vec3 toVec3(ColorF c) {
    return {c.r, c.g, c.b};
}

glm::mat4 modelMatrix(const SceneObject& obj, Vec3 extraScale = Vec3(1.0f)) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), obj.position());
    m *= glm::mat4_cast(obj.rotation());
    return glm::scale(m, obj.lossyScale() * extraScale);
}

float maxComponent(ColorF c) {
    return std::max(c.r, std::max(c.g, c.b));
}

struct MeshItem {
    const SceneObject* object;
    const MeshRenderer* renderer;
    const Material* material;
    float depth;  // squared distance to the camera
};

struct SpriteItem {
    const SceneObject* object;
    const SpriteRenderer* renderer;
    float depth;
};

}  // namespace

struct GlRenderer::Impl {
    RendererOptions options;
    std::string versionLine;
    std::string warning;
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
    GlTexture white;
    GlTexture softDisc;  // radial falloff for contact shadows
    GlTextureCache textures;
    std::unique_ptr<TextRasterizer> rasterizer;
    std::unique_ptr<GlTextCache> texts;
    GlPostProcess post;
    GLuint emptyVao = 0;
    RenderStats stats;
    glm::vec3 gridTint{0.8f, 0.25f, 1.0f};
    bool tintSeeded = false;

    // Per-frame scratch, kept to avoid allocating every frame.
    std::vector<MeshItem> opaque, blended;
    std::vector<SpriteItem> worldSprites, overlays;
    std::vector<const SceneObject*> worldTexts;
    std::vector<LayerEntry> layers;
    LayerCollector layerCollector;
    const SceneObject* layerRoot = nullptr;  // the 3D layer being drawn; null: the world

    // Camera state of the current frame.
    glm::mat4 view{1.0f}, proj{1.0f};
    glm::mat4 viewProj{1.0f};
    bool bloomOn = false;       // the scene pass reads the blurred glow
    glm::vec2 invTarget{1.0f};  // 1 / the scene target's size
    glm::vec3 cameraPos{0.0f};
    glm::vec3 fogColor{0.0f};
    float fogDensity = 0.0f;
    int lightCount = 0;
    glm::vec4 lightPos[kMaxLights];
    glm::vec3 lightColor[kMaxLights];
    float lightRange[kMaxLights];

    bool init(std::string& error);
    /// Camera, lights and the lists of things to draw, once per frame.
    /// `root` null: the world (every object outside a 3D layer); else that 3D layer's objects.
    void collect(const RenderView& frame, Camera& cam, const SceneObject* root);
    /// Starts decoding the sprites this frame draws that are not loaded yet, so that those
    /// drawn last (the overlays and the UI) decode while the scene draws. `world`: the lists
    /// collect() made this frame are to be read too.
    void prefetchSprites(const RenderView& frame, bool world);
    /// The 3D world into the bound target of `width` × `height`; the glow pass draws only the
    /// background and opaque meshes, in their glow mode.
    void drawScene(const RenderView& frame, Camera& cam, int width, int height, bool glowPass);
    void drawFloorScene(Camera& cam, int width, int height);
    void setViewport(const Camera& cam, int width, int height);
    /// Builds a program the first frame does not draw when it is first needed. The fragment
    /// source is `fragment` followed by `main` when given.
    bool ensureProgram(GlShader& shader, bool& built, const char* name, const char* vertex,
                       const char* fragment, const char* main = nullptr);
    void gatherLights(const Scene& scene);
    void drawBackground(const Camera& cam, bool glowPass);
    void drawMesh(const RenderView& frame, const MeshItem& item, bool blendedPass, bool glowPass);
    void drawContactShadows();
    void drawWorldSprite(const SpriteItem& item);
    void drawWorldText(const SceneObject& obj, const TextMesh& text);
    void drawOverlays(int width, int height);
    void drawUi(const RenderView& frame, const UISystem::CanvasSpan& span, int width, int height);
    void quadPixels(const glm::mat4& ortho, Rect r, const GlTexture* tex, ColorF color,
                    float radius);
    void updateGridTint();
    bool blurOnCpu() const;
};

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
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
                const float dy = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                uint8_t* p = &disc[static_cast<size_t>((y * n + x) * 4)];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(std::lround(a * a * (3.0f - 2.0f * a) * 255.0f));
            }
        softDisc.uploadRgba(n, n, disc.data(), true);
    }
    glGenVertexArrays(1, &emptyVao);

    // Through SDL: a path on the desktop, on Android a name in the APK's assets.
    rasterizer = std::make_unique<TextRasterizer>(options.fontFile, SdlAssetReader(""));
    if (!rasterizer->ok()) warning = "text is not drawn: " + rasterizer->error();
    texts = std::make_unique<GlTextCache>(*rasterizer);
    if (warning.empty()) warning = programs->warning();
    return true;
}

void GlRenderer::Impl::gatherLights(const Scene& scene) {
    lightCount = 0;
    for (const auto& owned : scene.objects()) {
        if (lightCount == kMaxLights) break;
        const Light* l = owned->get<Light>();
        if (!l || !owned->activeInHierarchy()) continue;
        const int k = lightCount++;
        if (l->directional) {
            glm::vec3 dir = owned->rotation() * glm::vec3(0, 0, 1);
            lightPos[k] = glm::vec4(dir, 0.0f);
        } else {
            lightPos[k] = glm::vec4(owned->position(), 1.0f);
        }
        lightColor[k] = toVec3(l->color) * l->intensity;
        lightRange[k] = std::max(l->range, 1e-3f);
    }
}

void GlRenderer::Impl::updateGridTint() {
    // The ground grid leans towards the colour of the glowing bars, weighted by their size
    // and glow, so a new level's colour washes over the whole scene.
    glm::vec3 sum(0.0f);
    float weight = 0.0f;
    for (const MeshItem& m : opaque) {
        if (m.material->shader != ShaderKind::Neon) continue;
        Vec3 s = m.object->lossyScale();
        float strength = maxComponent(m.material->emission);
        float w = s.x * s.y * s.z * strength * strength;
        sum += toVec3(m.material->color) * w;
        weight += w;
    }
    glm::vec3 target = weight > 0.0f ? sum / weight : glm::vec3(0.8f, 0.25f, 1.0f);
    // Keep it bright enough to read as neon even for the darker level colours.
    float peak = std::max(target.r, std::max(target.g, target.b));
    if (peak > 1e-3f) target *= std::clamp(0.9f / peak, 1.0f, 4.0f);
    target = glm::mix(target, glm::vec3(0.8f, 0.3f, 1.0f), 0.35f);
    gridTint = tintSeeded ? glm::mix(gridTint, target, 0.06f) : target;
    tintSeeded = true;
}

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

void GlRenderer::Impl::drawBackground(const Camera& cam, bool glowPass) {
    // After the opaque meshes, on the far plane: only the pixels they left are shaded.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    const BackgroundGeometry g = BackgroundGeometry::of(glm::inverse(proj * view));
    const glm::vec3 skyTop = toVec3(cam.background);
    auto drawSide = [&](GlShader& s, const ScreenPolygon& polygon) {
        s.use();
        glUniform2fv(s.location("uCorners"), polygon.count, &polygon.corners[0].x);
        s.set("uRayOrigin", g.rayOrigin);
        s.set("uRayU", g.rayU);
        s.set("uRayV", g.rayV);
        s.set("uSkyTop", skyTop);
        s.set("uSkyHorizon", fogColor * 1.25f);
        s.set("uGridColor", gridTint);
        s.set("uGlowPass", glowPass ? 1 : 0);
        s.set("uBloomOn", bloomOn && !glowPass ? 1 : 0);
        s.set("uBloom", 1);
        s.set("uTargetSize", 1.0f / invTarget);
        glDrawArrays(GL_TRIANGLE_FAN, 0, polygon.count);
    };
    // The sky has no glow: the glow pass leaves it at the buffer's clear colour, black.
    if (g.sky.count > 0 && !glowPass) drawSide(sky, g.sky);
    if (g.ground.count > 0) {
        ground.use();
        ground.set("uCameraPos", cameraPos);
        ground.set("uFogColor", fogColor);
        ground.set("uFogDensity", fogDensity);
        ground.set("uGroundY", -6.0f);
        drawSide(ground, g.ground);
    }
    glDepthMask(GL_TRUE);
}

void GlRenderer::Impl::drawMesh(const RenderView& frame, const MeshItem& item, bool blendedPass,
                                bool glowPass) {
    static const Material kDefault{};
    const Material& m = item.material ? *item.material : kDefault;
    // Drawn lit should the unlit program not build (its reason is the renderer's warning).
    const bool asUnlit = m.shader == ShaderKind::Unlit &&
                         ensureProgram(unlit, unlitBuilt, "unlit", shaders::kMeshVertex,
                                       shaders::kSurfaceCommon, shaders::kUnlitMain);
    GlShader& s = m.shader == ShaderKind::Neon ? neon : asUnlit ? unlit : lit;
    s.use();
    const glm::mat4 model = modelMatrix(*item.object);
    s.set("uModel", model);
    s.set("uViewProj", viewProj);
    s.set("uNormalMat", glm::inverseTranspose(glm::mat3(model)));
    s.set("uColor", toVec4(m.color));
    s.set("uEmission", toVec3(m.emission));
    s.set("uShininess", std::max(m.shininess, 1.0f));
    s.set("uCameraPos", cameraPos);
    s.set("uFogColor", fogColor);
    s.set("uFogDensity", fogDensity);
    s.set("uAmbient", glm::vec3(0.22f, 0.2f, 0.32f));
    s.set("uBlended", blendedPass ? 1 : 0);
    s.set("uGlowPass", glowPass ? 1 : 0);
    s.set("uBloomOn", bloomOn && !glowPass ? 1 : 0);
    s.set("uBloom", 1);
    s.set("uInvTarget", invTarget);
    s.set("uLightCount", lightCount);
    if (lightCount > 0) {
        glUniform4fv(s.location("uLightPos"), lightCount, &lightPos[0].x);
        glUniform3fv(s.location("uLightColor"), lightCount, &lightColor[0].x);
        glUniform1fv(s.location("uLightRange"), lightCount, lightRange);
    }
    if (m.shader == ShaderKind::Neon) {
        s.set("uScale", item.object->lossyScale());
        s.set("uToLocal", glm::mat3_cast(glm::conjugate(item.object->rotation())));
    }
    const GlTexture* tex = nullptr;
    if (!m.texture.empty()) tex = textures.get(frame.assets.sprite(m.texture));
    (tex ? tex : &white)->bind(0);
    s.set("uTex", 0);
    s.set("uHasTex", tex ? 1 : 0);

    const MeshKind kind = item.renderer->mesh;
    if (kind == MeshKind::Quad)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    const GlMesh& ball = glowPass ? coarseSphere : sphere;
    (kind == MeshKind::Cube ? cube : kind == MeshKind::Sphere ? ball : quad).draw();
    ++stats.meshes;
}

void GlRenderer::Impl::drawContactShadows() {
    // A soft shadow under each ball on the highest box below it, fading as the ball rises:
    // it tells the player where a hop will come down.
    quadShader.use();
    quadShader.set("uTex", 0);
    quadShader.set("uRadius", 0.0f);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    softDisc.bind(0);
    const glm::mat4 flat = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
    for (const MeshItem& ball : opaque) {
        if (ball.renderer->mesh != MeshKind::Sphere) continue;
        const Vec3 p = ball.object->position();
        const float radius = 0.5f * ball.object->lossyScale().y;
        float top = -1e9f, width = 0.0f;
        for (const MeshItem& box : opaque) {
            if (box.renderer->mesh != MeshKind::Cube) continue;
            const Vec3 c = box.object->position();
            const Vec3 h = box.object->lossyScale() * 0.5f;
            if (std::abs(p.x - c.x) > h.x || std::abs(p.z - c.z) > h.z) continue;
            if (c.y + h.y > p.y || c.y + h.y <= top) continue;
            top = c.y + h.y;
            width = 2.0f * h.x;
        }
        if (top < -1e8f) continue;
        const float height = std::max(p.y - radius - top, 0.0f);
        const float size = std::min(radius * 3.2f * (1.0f + 0.25f * height), width * 0.95f);
        const float alpha = 0.6f * std::exp(-0.7f * height);
        glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(p.x, top + 0.01f, p.z)) * flat;
        m = glm::scale(m, glm::vec3(size, size, 1.0f));
        quadShader.set("uTransform", viewProj * m);
        quadShader.set("uColor", glm::vec4(0.0f, 0.0f, 0.02f, alpha));
        quad.draw();
    }
}

void GlRenderer::Impl::drawWorldSprite(const SpriteItem& item) {
    const GlTexture* tex = textures.get(item.renderer->sprite);
    if (item.renderer->sprite && !tex) return;
    Vec2 size = item.renderer->sprite ? item.renderer->sprite->worldSize() : Vec2(1.0f);
    quadShader.use();
    quadShader.set("uTransform", viewProj * modelMatrix(*item.object, Vec3(size.x, size.y, 1.0f)));
    quadShader.set("uColor", toVec4(item.renderer->color));
    quadShader.set("uRadius", 0.0f);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    (tex ? tex : &white)->bind(0);
    quadShader.set("uTex", 0);
    quad.draw();
}

void GlRenderer::Impl::drawWorldText(const SceneObject& obj, const TextMesh& text) {
    TextTexture t = texts->get(&text, 0, text.text, kWorldTextPixels, TextAlign::Center);
    if (!t.texture) return;
    // characterSize world units per em, centred on the object.
    const float unitsPerPixel = text.characterSize / static_cast<float>(kWorldTextPixels);
    quadShader.use();
    quadShader.set(
        "uTransform",
        viewProj * modelMatrix(obj, Vec3(static_cast<float>(t.width) * unitsPerPixel,
                                         static_cast<float>(t.height) * unitsPerPixel, 1.0f)));
    quadShader.set("uColor", toVec4(text.color));
    quadShader.set("uRadius", 0.0f);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    t.texture->bind(0);
    quadShader.set("uTex", 0);
    quad.draw();
}

void GlRenderer::Impl::setViewport(const Camera& cam, int width, int height) {
    const Rect& vp = cam.viewport;
    glViewport(static_cast<GLint>(vp.x * static_cast<float>(width)),
               static_cast<GLint>(vp.y * static_cast<float>(height)),
               static_cast<GLsizei>(vp.width * static_cast<float>(width)),
               static_cast<GLsizei>(vp.height * static_cast<float>(height)));
}

void GlRenderer::Impl::collect(const RenderView& frame, Camera& cam, const SceneObject* root) {
    layerRoot = root;
    const SceneObject& camObj = cam.object();
    view = cam.viewMatrix();
    proj = cam.projectionMatrix();
    viewProj = proj * view;
    cameraPos = camObj.position();
    fogColor = glm::mix(toVec3(cam.background), glm::vec3(0.13f, 0.05f, 0.26f), 0.8f);
    fogDensity = 1.0f / std::max(cam.farClip * 0.55f, 1.0f);

    opaque.clear();
    blended.clear();
    worldSprites.clear();
    worldTexts.clear();
    const Scene& scene = frame.scene;
    for (const auto& owned : scene.objects()) {
        const SceneObject& obj = *owned;
        const MeshRenderer* mr = nullptr;
        const SpriteRenderer* sr = nullptr;
        const TextMesh* tm = nullptr;
        for (const auto& c : obj.components()) {
            if (!mr) mr = dynamic_cast<const MeshRenderer*>(c.get());
            if (!sr) sr = dynamic_cast<const SpriteRenderer*>(c.get());
            if (!tm) tm = dynamic_cast<const TextMesh*>(c.get());
        }
        if (!mr && !sr && !tm) continue;
        if (!obj.activeInHierarchy() || layer3DRootOf(obj) != root) continue;
        const glm::vec3 d = obj.position() - cameraPos;
        const float depth = glm::dot(d, d);
        if (mr && mr->visible) {
            const Material* m = mr->drawMaterial();
            MeshItem item{&obj, mr, m, depth};
            if (m && m->color.a < 0.999f)
                blended.push_back(item);
            else
                opaque.push_back(item);
        }
        if (sr && !sr->screenOverlay) worldSprites.push_back({&obj, sr, depth});
        if (tm) worldTexts.push_back(&obj);
    }
    // Front to back: fewer shaded fragments on a software rasteriser.
    std::sort(opaque.begin(), opaque.end(),
              [](const MeshItem& a, const MeshItem& b) { return a.depth < b.depth; });
    std::sort(blended.begin(), blended.end(),
              [](const MeshItem& a, const MeshItem& b) { return a.depth > b.depth; });
    std::stable_sort(worldSprites.begin(), worldSprites.end(),
                     [](const SpriteItem& a, const SpriteItem& b) {
                         if (a.renderer->sortingOrder != b.renderer->sortingOrder)
                             return a.renderer->sortingOrder < b.renderer->sortingOrder;
                         return a.depth > b.depth;
                     });
    if (!root) updateGridTint();
    gatherLights(scene);
}

void GlRenderer::Impl::prefetchSprites(const RenderView& frame, bool world) {
    if (world) {
        for (const auto* list : {&opaque, &blended})
            for (const MeshItem& m : *list)
                if (m.material && !m.material->texture.empty())
                    textures.prefetch(frame.assets.sprite(m.material->texture));
        for (const SpriteItem& s : worldSprites) textures.prefetch(s.renderer->sprite);
    }
    for (const SpriteItem& s : overlays)
        if (s.renderer->color.a > 0.0f) textures.prefetch(s.renderer->sprite);
    for (const UIElement* el : frame.ui.drawList()) {
        if (!el->enabled || !el->object().activeInHierarchy()) continue;
        const auto* img = dynamic_cast<const Image*>(el);
        if (!img || !img->sprite || img->color.a <= 0.0f) continue;
        const Rect& r = el->screenRect();
        textures.prefetch(img->sprite, static_cast<int>(std::ceil(r.width)),
                          static_cast<int>(std::ceil(r.height)));
    }
}

void GlRenderer::Impl::drawScene(const RenderView& frame, Camera& cam, int width, int height,
                                 bool glowPass) {
    setViewport(cam, width, height);
    invTarget = glm::vec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the left-handed view mirrors the meshes' counter-clockwise faces
    glDisable(GL_BLEND);
    for (const MeshItem& m : opaque) drawMesh(frame, m, false, glowPass);
    if (!layerRoot) drawBackground(cam, glowPass);  // a 3D layer lies over what is behind it
    if (glowPass) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    glEnable(GL_DEPTH_TEST);

    // Transparent things back to front; they keep the glow mask already in alpha.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    if (!layerRoot) drawContactShadows();
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    for (const MeshItem& m : blended) drawMesh(frame, m, true, false);

    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // premultiplied quads
    for (const SpriteItem& s : worldSprites) drawWorldSprite(s);
    for (const SceneObject* obj : worldTexts) drawWorldText(*obj, *obj->get<TextMesh>());
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void GlRenderer::Impl::drawFloorScene(Camera& cam, int width, int height) {
    if (!ensureProgram(flat, flatBuilt, "flat", shaders::kMeshVertex, shaders::kFlatFragment))
        return;
    setViewport(cam, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    flat.use();
    flat.set("uViewProj", viewProj);
    for (const auto* list : {&opaque, &blended}) {
        for (const MeshItem& item : *list) {
            flat.set("uModel", modelMatrix(*item.object));
            flat.set("uColor", item.material ? toVec4(item.material->color) : glm::vec4(1.0f));
            const MeshKind kind = item.renderer->mesh;
            (kind == MeshKind::Cube ? cube : kind == MeshKind::Sphere ? sphere : quad).draw();
            ++stats.meshes;
        }
    }
    glDisable(GL_DEPTH_TEST);
}

void GlRenderer::Impl::quadPixels(const glm::mat4& ortho, Rect r, const GlTexture* tex,
                                  ColorF color, float radius) {
    glm::mat4 m =
        glm::translate(ortho, glm::vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f));
    m = glm::scale(m, glm::vec3(r.width, r.height, 1.0f));
    quadShader.set("uTransform", m);
    quadShader.set("uColor", toVec4(color));
    quadShader.set("uSize", glm::vec2(r.width, r.height));
    quadShader.set("uRadius", std::min(radius, 0.5f * std::min(r.width, r.height)));
    (tex ? tex : &white)->bind(0);
    quad.draw();
}

void GlRenderer::Impl::drawOverlays(int width, int height) {
    (void)width;
    (void)height;
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const SpriteItem& a, const SpriteItem& b) {
                         return a.renderer->sortingOrder < b.renderer->sortingOrder;
                     });
    quadShader.use();
    quadShader.set("uTex", 0);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    // The unit quad scaled by 2 covers clip space.
    const glm::mat4 cover = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    for (const SpriteItem& s : overlays) {
        if (s.renderer->color.a <= 0.0f) continue;
        const GlTexture* tex = textures.get(s.renderer->sprite);
        if (s.renderer->sprite && !tex) continue;
        ColorF c = s.renderer->color;
        c.a = std::min(c.a, 1.0f);  // fades overshoot a little past 1
        quadShader.set("uTransform", cover);
        quadShader.set("uColor", toVec4(c));
        quadShader.set("uRadius", 0.0f);
        (tex ? tex : &white)->bind(0);
        quad.draw();
    }
}

void GlRenderer::Impl::drawUi(const RenderView& frame, const UISystem::CanvasSpan& span, int width,
                              int height) {
    const UISystem& ui = frame.ui;
    const glm::mat4 ortho =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    quadShader.use();
    quadShader.set("uTex", 0);
    quadShader.set("uUvRect", glm::vec4(0, 0, 1, 1));
    for (size_t i = span.begin; i < span.end; ++i) {
        const UIElement* el = ui.drawList()[i];
        if (!el->enabled || !el->object().activeInHierarchy()) continue;
        const float scale = ui.scaleFactor() * el->layoutScale();
        const Rect& r = el->screenRect();
        if (auto* img = dynamic_cast<const Image*>(el)) {
            if (img->color.a <= 0.0f) continue;
            const GlTexture* tex = textures.get(img->sprite, static_cast<int>(std::ceil(r.width)),
                                                static_cast<int>(std::ceil(r.height)));
            if (img->sprite && !tex) continue;
            quadPixels(ortho, r, tex, img->color, img->cornerRadius * scale);
            ++stats.uiElements;
        } else if (auto* txt = dynamic_cast<const Text*>(el)) {
            if (txt->text().empty() || txt->color.a <= 0.0f) continue;
            const int px = std::max(1, static_cast<int>(std::lround(txt->fontSize * scale)));
            TextTexture t = texts->get(txt, txt->version(), txt->text(), px, txt->align);
            if (!t.texture) continue;
            const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
            float x = txt->align == TextAlign::Left    ? r.x
                      : txt->align == TextAlign::Right ? r.x + r.width - w
                                                       : r.x + (r.width - w) * 0.5f;
            // Centre the capitals of the block of lines on the rect.
            const float block = static_cast<float>((t.lines - 1) * t.lineSkip) + t.capHeight;
            const float firstBaseline = r.y + r.height * 0.5f + block * 0.5f - t.capHeight;
            const float top = firstBaseline + t.ascent;
            Rect q{std::round(x), std::round(top - h), w, h};
            ColorF shadow{0.0f, 0.0f, 0.04f, txt->color.a * 0.45f};
            const float drop = std::max(1.0f, std::round(static_cast<float>(px) * 0.045f));
            quadPixels(ortho, Rect{q.x, q.y - drop, w, h}, t.texture, shadow, 0.0f);
            quadPixels(ortho, q, t.texture, txt->color, 0.0f);
            ++stats.uiElements;
        }
    }
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::init(const RendererOptions& options, std::string& error) {
    impl_->options = options;
    return impl_->init(error);
}

const std::string& GlRenderer::warning() const {
    return impl_->warning;
}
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
    r.settings.renderScale = std::clamp(settings.renderScale, 0.25f, 1.0f);
    if (!settings.bloom) r.post.release();
    if (r.settings.renderScale >= 1.0f) r.scaled.release();
}

const RenderSettings& GlRenderer::settings() const {
    return impl_->settings;
}

void GlRenderer::render(const RenderView& frame, int width, int height) {
    Impl& r = *impl_;
    r.stats.meshes = r.stats.uiElements = 0;
    r.textures.setReader(frame.assets.reader());
    Camera* cam = frame.camera;
    const bool haveCamera = cam && cam->object().activeInHierarchy();
    const ColorF bg = haveCamera ? cam->background : ColorF{0, 0, 0, 1};
    const RenderSettings& set = r.settings;
    if (haveCamera) r.collect(frame, *cam, nullptr);
    r.overlays.clear();
    if (!set.floorPass) {
        for (const auto& owned : frame.scene.objects()) {
            const SpriteRenderer* sr = owned->get<SpriteRenderer>();
            if (sr && sr->screenOverlay && owned->activeInHierarchy())
                r.overlays.push_back({owned.get(), sr, 0.0f});
        }
        r.prefetchSprites(frame, haveCamera);
        r.textures.startDecoding();
    }

    // The glow first, into its small buffers, so the scene can go straight to its target.
    bool bloom = false;
    if (haveCamera && set.bloom && !set.floorPass) {
        if (!r.postBuilt) {
            std::string error;
            r.postBuilt = r.post.init(r.versionLine, r.blurOnCpu(), error, r.programs.get());
            if (!r.postBuilt && r.warning.empty()) r.warning = error;
        }
        if (r.postBuilt && r.post.beginGlow(width, height)) {
            r.bloomOn = false;
            GlPostProcess::unbindBloom(1);
            r.drawScene(frame, *cam, r.post.glowWidth(), r.post.glowHeight(), true);
            r.post.blur();
            r.post.bindBloom(1);
            bloom = true;
        }
    }
    r.bloomOn = bloom;

    // The scene at a lower resolution goes through a buffer, blown up to the screen after.
    int sceneW = width, sceneH = height;
    bool viaBuffer = false;
    if (set.renderScale < 1.0f && !set.floorPass) {
        sceneW =
            std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * set.renderScale)));
        sceneH = std::max(
            1, static_cast<int>(std::lround(static_cast<float>(height) * set.renderScale)));
        viaBuffer = r.ensureProgram(r.copy, r.copyBuilt, "copy", shaders::kScreenVertex,
                                    shaders::kCopyFragment) &&
                    r.scaled.ensure(sceneW, sceneH, true);
    }
    if (viaBuffer) {
        r.scaled.bindTarget();
    } else {
        sceneW = width;
        sceneH = height;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (haveCamera && set.floorPass) {
        r.drawFloorScene(*cam, sceneW, sceneH);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (haveCamera) r.drawScene(frame, *cam, sceneW, sceneH, false);
    if (viaBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        r.copy.use();
        r.scaled.bindTexture(0);
        r.copy.set("uSrc", 0);
        glBindVertexArray(r.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    r.drawOverlays(width, height);
    // The layers back to front, in the order touches are routed front to back.
    r.layerCollector.collect(frame.scene, r.layers);
    const auto& spans = frame.ui.canvasSpans();
    for (const LayerEntry& entry : r.layers) {
        if (!entry.layer3D) {
            for (const UISystem::CanvasSpan& span : spans)
                if (span.root == entry.root) r.drawUi(frame, span, width, height);
            continue;
        }
        Camera* layerCam = entry.layer3D->camera ? entry.layer3D->camera : cam;
        if (!layerCam || !layerCam->object().activeInHierarchy()) continue;
        glClear(GL_DEPTH_BUFFER_BIT);  // in front of everything drawn so far
        r.bloomOn = false;
        r.collect(frame, *layerCam, entry.root);
        r.drawScene(frame, *layerCam, width, height, false);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    r.texts->endFrame();
    r.stats.textBuilds = r.texts->builds();
    r.stats.programsLoaded = r.programs->loaded();
    glDisable(GL_BLEND);
}

std::vector<uint8_t> GlRenderer::readPixels(int width, int height) const {
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    readRows(width, height, 0, height, px.data());
    return px;
}

void GlRenderer::readRows(int width, int height, int top, int rows, uint8_t* out) const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, height - top - rows, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // GL rows run bottom-up; images top-down.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < rows / 2; ++y)
        std::swap_ranges(out + static_cast<size_t>(y) * row, out + static_cast<size_t>(y + 1) * row,
                         out + static_cast<size_t>(rows - 1 - y) * row);
}

}  // namespace engine
