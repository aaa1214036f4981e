// The GL renderer on small scenes built here: what is drawn, what is not, overlays, UI
// shapes and the text cache. Needs a display (CTest runs it under Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "GlTestContext.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/render/gl/GlProgramCache.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/GlShader.h"
#include "platform/render/gl/GlTextureCache.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/ui/UI.h"

#include "scenarios/ProcessHelpers.h"

namespace {

using namespace engine;

// Each frame here is drawn and read back at this size, and the pixel positions and counts written
// into the tests hold for it alone. UI sizes are given in reference units, three to a pixel: 540
// units come out 180 pixels wide.
constexpr int kW = 360, kH = 640;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Channels are ints rather than bytes, so that the tests can subtract two of them and get a
// negative result instead of a wrapped one.
struct Pixel {
    int r, g, b;
};

// The GL context lasts for a whole suite, while the engine, camera and renderer are built afresh
// for each test, so no test sees another's scene, textures or counters. ProgramCacheTest below
// derives from this and gets the same set-up.
class GlRendererTest : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite, and the derived suite inherits it, so the one static
    // context is opened and closed again for ProgramCacheTest.
    static void SetUpTestSuite() { gl_.open("renderer test", kW, kH); }
    static void TearDownTestSuite() { gl_.close(); }

    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown() still runs, with both
        // pointers null.
        if (!gl_.context) GTEST_SKIP() << "no display for a GL context: " << SDL_GetError();
        EngineConfig config;
        config.screenSize = Vec2(kW, kH);
        config.assetRoot = DUOHOP_TEST_ASSETS;  // the game's sprites, for the texture cases
        engine_ = std::make_unique<Engine>(std::move(config));
        SceneObject& cam = engine_->scene().create("Camera");
        // The camera sits ten units back on z and is left unturned, which puts the world's origin
        // at the centre of the frame. That is why so many tests read the pixel at (kW / 2, kH /
        // 2).
        cam.setPosition(Vec3(0, 0, -10));
        camera_ = &cam.add<Camera>();
        camera_->background = {0, 0, 0, 1};
        engine_->setMainCamera(camera_);
        renderer_ = std::make_unique<GlRenderer>();
        std::string error;
        // A fatal failure in SetUp() also keeps the body from running, so tests may use renderer_
        // without checking it.
        ASSERT_TRUE(renderer_->init(options(), error)) << error;
        EXPECT_TRUE(renderer_->warning().empty()) << renderer_->warning();
    }
    /// The font by its path; sprites come with their bytes from the engine's store.
    RendererOptions options() const {
        RendererOptions o;
        o.fontFile = kFont;
        o.fonts = std::make_shared<const SdlAssetReader>("");
        o.desktopGl = gl_.desktop;
        return o;
    }
    void TearDown() override {
        // The renderer goes first, while the engine whose sprites and draw list it was given still
        // exists. The context outlives both, as GL objects can be deleted only while it is there.
        renderer_.reset();
        engine_.reset();
    }

    /// Draws as a frame ends: the engine lays the UI out and builds the draw list from it.
    void draw() {
        // The order matters: the draw list takes its UI rectangles from the layout, so a rect or
        // text changed by a test shows only after both steps. Each call replaces pixels_, so a
        // test that compares two frames must copy the first.
        engine_->layoutUi();
        engine_->buildRenderList();
        renderer_->render(engine_->renderList(), kW, kH);
        pixels_ = renderer_->readPixels(kW, kH);
    }
    /// (x, y) from the top-left, as in the screenshot.
    Pixel at(int x, int y) const { return at(pixels_, x, y); }
    static Pixel at(const std::vector<uint8_t>& px, int x, int y) {
        // Four bytes per pixel, rows from the top down: the centre (180, 320) is pixel 320 * 360 +
        // 180 = 115380 and starts at byte 461520. Alpha is dropped, and there is no bounds check,
        // so x and y must lie within the frame.
        const size_t i = static_cast<size_t>((y * kW + x) * 4);
        return {px[i], px[i + 1], px[i + 2]};
    }
    /// The frame of the scene as it is (sky and ground only, before a test adds things).
    std::vector<uint8_t> baseline() {
        draw();
        // Returned by value, so the frame stays as it was when later draws overwrite pixels_.
        return pixels_;
    }
    static void expectSame(Pixel a, Pixel b, int tolerance = 3) {
        // The tolerance holds for each channel separately and is inclusive. These checks don't
        // stop the test, so one mismatch reports all the channels that are off.
        EXPECT_NEAR(a.r, b.r, tolerance);
        EXPECT_NEAR(a.g, b.g, tolerance);
        EXPECT_NEAR(a.b, b.b, tolerance);
    }

    /// A glowing neon box of the given size and colour.
    SceneObject& neonBar(Vec3 size, ColorF color) {
        // The size goes in as local scale, so it is the size in the world along x, y and z only
        // until the bar is turned.
        SceneObject& bar = engine_->scene().create("Bar");
        Material& m = bar.add<MeshRenderer>(MeshKind::Cube).material();
        m.shader = ShaderKind::Neon;
        m.color = color;
        m.emission = {1, 1, 1};
        bar.setLocalScale(size);
        return bar;
    }

    // Unlit, so its red doesn't depend on the side it is seen from, and a plain threshold on red
    // tells whether it was drawn. It stands at the origin, in the middle of the view.
    SceneObject& redCube() {
        SceneObject& cube = engine_->scene().create("Cube");
        cube.setLocalScale(Vec3(3.0f));
        auto& mr = cube.add<MeshRenderer>(MeshKind::Cube);
        Material& m = mr.material();
        m.shader = ShaderKind::Unlit;
        m.color = {1, 0, 0, 1};
        return cube;
    }

    SceneObject& canvas() {
        SceneObject& root = engine_->scene().create("Canvas");
        root.add<Canvas>();
        return root;
    }

    // Static, so that it can be opened once for a suite. The members below belong to a single
    // test.
    static inline windowtest::GlTestContext gl_;
    std::unique_ptr<Engine> engine_;
    // Owned by engine_'s scene: it is valid only as long as the engine that SetUp() made.
    Camera* camera_ = nullptr;
    // Declared after engine_, so it would be destroyed before it even without TearDown().
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<uint8_t> pixels_;
};

TEST_F(GlRendererTest, DrawsMeshesOnlyWhileActiveInTheHierarchy) {
    // Taken before the cube exists, this is what the centre must return to whenever the cube is
    // hidden.
    const auto empty = baseline();
    SceneObject& group = engine_->scene().create("Group");
    SceneObject& cube = redCube();
    cube.setParent(&group);
    draw();
    const Pixel on = at(kW / 2, kH / 2);
    EXPECT_GT(on.r, 200);
    EXPECT_LT(on.g, 80);

    // Only the parent is switched off; the cube's own active flag stays set, so the renderer's
    // list has to take the whole chain of parents into account.
    group.setActive(false);
    draw();
    {
        SCOPED_TRACE("an object under an inactive parent must not be drawn");
        expectSame(at(kW / 2, kH / 2), at(empty, kW / 2, kH / 2));
    }
    // With the parent active again, the component's own flag is the one thing left that can hide
    // the cube.
    group.setActive(true);
    cube.get<MeshRenderer>()->visible = false;
    draw();
    expectSame(at(kW / 2, kH / 2), at(empty, kW / 2, kH / 2));
}

TEST_F(GlRendererTest, CubeFacesTowardsTheCameraSurviveBackFaceCulling) {
    // Seen from each side, a cube must be drawn: a wrong winding would cull its near faces.
    redCube();
    for (Vec3 from : {Vec3(0, 0, -10), Vec3(10, 0, 0), Vec3(0, 10, 0.01f), Vec3(-7, 5, 7)}) {
        SCOPED_TRACE(testing::Message() << from.x << "," << from.y << "," << from.z);
        SceneObject& cam = camera_->object();
        cam.setPosition(from);
        // The look direction is -from, towards the cube at the origin. The up vector must not run
        // along it: from (0, 10, 0.01) the view goes almost straight down y, so z serves as up
        // there, while y does for the other three.
        cam.setRotation(glm::quatLookAtLH(glm::normalize(-from),
                                          std::abs(from.y) > 9 ? Vec3(0, 0, 1) : Vec3(0, 1, 0)));
        draw();
        EXPECT_GT(at(kW / 2, kH / 2).r, 200);
    }
}

TEST_F(GlRendererTest, ANeonBarLooksTheSameHoweverItsBoxIsTurnedAndScaled) {
    // Its hot edges come from the face's own axes: the same box in the world, built from a
    // turned cube with its scale swapped to match, must look the same.
    SceneObject& cam = camera_->object();
    // Off to one side and above, looking at the origin, so that the camera sees three faces of the
    // box at once and each turn below puts different local faces in view.
    cam.setPosition(Vec3(-6, 4, -8));
    cam.setRotation(glm::quatLookAtLH(glm::normalize(Vec3(6, -4, 8)), Vec3(0, 1, 0)));
    SceneObject& bar = neonBar(Vec3(4, 1, 2), {0.1f, 0.7f, 0.9f, 1});
    draw();
    const auto straight = pixels_;
    // Down a column of the face towards the camera: its top edge burns white, its middle not.
    int edge = 0, middle = 255;
    // Red tells the two apart because the bar's own colour has little of it (0.1), whereas a white
    // edge is high in all channels. The brightest of rows 300 to 329 stands for the edge, the
    // darkest of rows 330 to 354 for the middle.
    for (int y = 300; y < 330; ++y) edge = std::max(edge, at(200, y).r);
    for (int y = 330; y < 355; ++y) middle = std::min(middle, at(200, y).r);
    EXPECT_GT(edge, middle + 100) << "edge " << edge << ", middle " << middle;

    struct Turn {
        const char* name;
        Vec3 axis;
        Vec3 scale;  // local, so that the box in the world stays 4 × 1 × 2
    };
    // Turning by 90 degrees about z swaps local x and y, so a local scale of (1, 4, 2) puts the 4
    // along world x and the 1 along world y: again 4 × 1 × 2. The other two swap x with z and y
    // with z in the same way.
    const Turn turns[] = {{"about z", {0, 0, 1}, {1, 4, 2}},
                          {"about y", {0, 1, 0}, {2, 1, 4}},
                          {"about x", {1, 0, 0}, {4, 2, 1}}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        // Rotation and scale are both set outright, not added to, so each turn starts from the
        // same bar and the cases don't build on one another.
        bar.setRotation(glm::angleAxis(glm::radians(90.0f), t.axis));
        bar.setLocalScale(t.scale);
        draw();
        auto apart = [](Pixel a, Pixel b) {
            // The three channel differences are summed: 4 + 4 + 4 = 12 still passes as the same
            // colour, 13 does not. This lets rounding through along the edges.
            return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12;
        };
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differ += apart(at(straight, x, y), at(x, y));
        // The bar and its glow cover about 30,000 pixels.
        EXPECT_LT(differ, 300) << differ << " pixels differ";
    }
}

TEST_F(GlRendererTest, TheBloomBlurredOnTheCpuLooksAsTheGpuPassDrawsIt) {
    // A neon bar against the black sky: its glow spreads well past its edges.
    neonBar(Vec3(4, 1.5f, 1), {0.9f, 0.3f, 0.8f, 1});
    auto frame = [&](BloomBlur where, bool bloom) {
        // A renderer of its own for each variant, since the blur and the bloom setting are given
        // at init(). It is destroyed on return, so the pixels must be read before that, and draw()
        // can't be used because it goes through renderer_.
        GlRenderer r;
        RendererOptions o = options();
        o.bloomBlur = where;
        o.settings.bloom = bloom;
        std::string error;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a lambda
        // that returns pixels can't do.
        EXPECT_TRUE(r.init(o, error)) << error;
        engine_->layoutUi();
        engine_->buildRenderList();
        r.render(engine_->renderList(), kW, kH);
        return r.readPixels(kW, kH);
    };
    const auto onGpu = frame(BloomBlur::Gpu, true);
    const auto onCpu = frame(BloomBlur::Cpu, true);
    // The same scene with bloom off is the control: without it, two frames that both lack a glow
    // would agree and the test would prove nothing.
    const auto without = frame(BloomBlur::Cpu, false);
    int worst = 0, glowing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Pixel g = at(onGpu, x, y), c = at(onCpu, x, y), n = at(without, x, y);
            worst =
                std::max({worst, std::abs(g.r - c.r), std::abs(g.g - c.g), std::abs(g.b - c.b)});
            // Red is the bar's strongest channel (0.9), so its glow shows there most clearly. The
            // margin of 10 leaves out differences that are mere rounding.
            glowing += g.r > n.r + 10;
        }
    EXPECT_LE(worst, 2) << "the two blurs differ by more than rounding";
    // The bar covers about 12,000 pixels; its glow brightens many more.
    EXPECT_GT(glowing, 15000) << "no bloom to compare";
}

TEST_F(GlRendererTest, ScreenOverlayCoversTheSceneWithItsColourTimesAlpha) {
    redCube();
    draw();
    const int before = at(kW / 2, kH / 2).r;
    SceneObject& overlay = engine_->scene().create("Overlay");
    // The overlay gets no position, size or parent canvas: the screenOverlay flag is what makes it
    // fill the view.
    auto& sr = overlay.add<SpriteRenderer>();
    sr.screenOverlay = true;
    sr.color = {0, 0, 0, 0.5f};
    draw();
    const int half = at(kW / 2, kH / 2).r;
    // Black at alpha 0.5 leaves half of what lies beneath: a red of 255 should come out near 127.
    EXPECT_NEAR(half, before / 2, 12);

    sr.color = {0, 0, 1, 1};
    draw();
    // At alpha 1 nothing of the cube may shine through, and the corner at (3, 3), far from the
    // cube, must be blue as well.
    const Pixel covered = at(kW / 2, kH / 2);
    EXPECT_LT(covered.r, 10);
    EXPECT_GT(covered.b, 245);
    EXPECT_GT(at(3, 3).b, 245) << "an overlay covers the whole view";

    overlay.setActive(false);
    draw();
    // Nothing of the overlay may linger: once it is inactive, the red is back at its first value.
    EXPECT_NEAR(at(kW / 2, kH / 2).r, before, 3);
}

TEST_F(GlRendererTest, UiImagesAreDrawnInTheirRectWithRoundedCorners) {
    const auto empty = baseline();
    SceneObject& root = canvas();
    SceneObject& obj = engine_->scene().create("Panel", &root);
    auto& img = obj.add<Image>();
    // 540 × 540 reference units at the centre; the screen is a third of the reference.
    img.rect = RectTransform::at({0.5f, 0.5f}, {0, 0}, {540, 540});
    img.color = {0, 1, 0, 1};
    // Half the side of 540, so the four rounded corners meet: on the screen it is a circle of
    // radius 90 in a square of 180.
    img.cornerRadius = 270;  // a circle
    draw();
    const Rect r = img.screenRect();
    ASSERT_NEAR(r.width, 180.0f, 0.5f);
    const Pixel centre = at(kW / 2, kH / 2);
    EXPECT_GT(centre.g, 245);
    EXPECT_LT(centre.r, 10);
    // Just inside the rect's corner, but outside the circle.
    const int cx = static_cast<int>(r.x) + 4, cy = kH - static_cast<int>(r.y + r.height) + 4;
    expectSame(at(cx, cy), at(empty, cx, cy));
    // On the circle's edge, along an axis: drawn.
    EXPECT_GT(at(static_cast<int>(r.x) + 3, kH / 2).g, 200);

    img.color.a = 0.0f;
    draw();
    SCOPED_TRACE("a fully transparent image draws nothing");
    expectSame(at(kW / 2, kH / 2), at(empty, kW / 2, kH / 2));
}

TEST_F(GlRendererTest, ABandOfRowsIsThatSliceOfTheWholeFrame) {
    redCube();
    draw();  // a frame with the cube in the middle, so bands differ
    for (const auto& [top, rows] :
         {std::pair{0, 1}, std::pair{kH / 2 - 16, 32}, std::pair{kH - 7, 7}}) {
        SCOPED_TRACE("rows " + std::to_string(top) + " + " + std::to_string(rows));
        std::vector<uint8_t> band(static_cast<size_t>(kW * rows * 4));
        // The rows are read from the frame that draw() has just left, with no rendering in
        // between. The buffer holds exactly rows * kW * 4 bytes, so the reader must not write a
        // byte more than the band.
        renderer_->readRows(kW, kH, top, rows, band.data());
        // The band's first row counts from the top, as in pixels_: row 304 starts at byte 304 *
        // 360 * 4 = 437760. A band read upside down or counted from the bottom would not match.
        const auto from = pixels_.begin() + top * kW * 4;
        EXPECT_TRUE(std::equal(band.begin(), band.end(), from));
    }
}

TEST_F(GlRendererTest, SpritesKeepTheMipLevelsTheirDrawnSizeReads) {
    const Sprite* button = engine_->assets().sprite("UI/button");  // 256 x 256
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->width, 256);
    GlTextureCache cache;
    // The steps share one cache and depend on their order: 40 x 40 keeps 128 early on, but 256
    // once 129 x 20 has grown the texture.
    struct Step {
        int w, h;      // the size it is drawn at; 0 x 0: any size (a 3D material)
        int expected;  // the largest level kept
    };
    // Never smaller than asked, grown when asked for more, never shrunk again.
    for (const Step s : {Step{85, 85, 128}, Step{40, 40, 128}, Step{100, 60, 128},
                         Step{129, 20, 256}, Step{40, 40, 256}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        // The larger side decides, rounded up to the next level of the 256-pixel image: 85 needs
        // 128, while 129 x 20 needs 256 although it is only 20 high.
        const GlTexture* tex = cache.get(button, s.w, s.h);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->width(), s.expected);
        EXPECT_EQ(tex->height(), s.expected);
    }
    GlTextureCache fresh;
    // With no earlier request to hold it up, a size of 10 keeps just the 16-pixel level. The same
    // request after the full-size one below gets 256, as the cache doesn't shrink.
    EXPECT_EQ(fresh.get(button, 10, 10)->width(), 16);
    EXPECT_EQ(fresh.get(button)->width(), 256) << "any size needs every level";
    EXPECT_EQ(fresh.get(button, 10, 10)->width(), 256);
}

/// The game's assets, counting the reads of each file.
class CountingReader final : public AssetReader {
public:
    explicit CountingReader(std::shared_ptr<const AssetReader> base) : base_(std::move(base)) {}
    // Mutable because read() is const in the interface. Tests copy this map and compare it later.
    mutable std::map<std::string, int> reads;
    bool read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
              size_t maxBytes, uint64_t offset) const override {
        // Counted before the call is passed on, so failed reads and reads of part of a file count
        // too. Calls to size(), locate() and root() don't.
        ++reads[name];
        return base_->read(name, bytes, error, maxBytes, offset);
    }
    bool size(const std::string& name, uint64_t& bytes, std::string& error) const override {
        return base_->size(name, bytes, error);
    }
    std::string locate(const std::string& name) const override { return base_->locate(name); }
    const std::string& root() const override { return base_->root(); }

private:
    std::shared_ptr<const AssetReader> base_;
};

TEST_F(GlRendererTest, APrefetchedSpriteIsTheTextureGetWouldHaveMade) {
    const Sprite* button = engine_->assets().sprite("UI/button");  // 256 x 256
    ASSERT_NE(button, nullptr);
    GlTextureCache cache;
    // Whether a prefetch starts anything depends on the steps before it: 85 decodes and leaves
    // 128, which also serves 40; 129 needs 256 and decodes again; 0 x 0 asks for every level,
    // which by then is there.
    struct Step {
        int w, h;
        bool starts;   // whether the prefetch decodes anything
        int expected;  // the largest level get() then has
    };
    for (const Step s : {Step{85, 85, true, 128}, Step{40, 40, false, 128},
                         Step{129, 20, true, 256}, Step{0, 0, false, 256}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        cache.prefetch(button, s.w, s.h);
        // pending() counts what has been queued or is being decoded but has not yet been taken by
        // get(), so it drops back to 0 after each step.
        EXPECT_EQ(cache.pending(), s.starts ? 1u : 0u);
        cache.prefetch(button, s.w, s.h);  // already queued or served: nothing more
        EXPECT_EQ(cache.pending(), s.starts ? 1u : 0u);
        cache.startDecoding();
        const GlTexture* tex = cache.get(button, s.w, s.h);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(cache.pending(), 0u);
        EXPECT_EQ(tex->width(), s.expected);
    }

    // Several in one batch, taken one by one; one queued but never started is decoded by get().
    const Sprite* icon = engine_->assets().sprite("UI/icon_play");  // 192 x 192
    const Sprite* panel = engine_->assets().sprite("UI/panel");     // 512 x 512
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(panel, nullptr);
    GlTextureCache batch;
    batch.prefetch(icon, 50, 50);
    batch.prefetch(panel);
    batch.startDecoding();
    // Queued after startDecoding(), so it isn't part of that batch, yet pending() includes it.
    batch.prefetch(button, 60, 60);
    EXPECT_EQ(batch.pending(), 3u);
    // Taken in another order than queued: get() must find the result that belongs to its sprite.
    // The icon's levels are 192, 96 and 48, so a drawn size of 50 needs the 96.
    EXPECT_EQ(batch.get(panel)->width(), 512);
    EXPECT_EQ(batch.get(icon, 50, 50)->width(), 96);
    // Left over is the button that was never started; get() has to decode it itself and take it
    // off the queue.
    EXPECT_EQ(batch.pending(), 1u);
    EXPECT_EQ(batch.get(button, 60, 60)->width(), 64);
    EXPECT_EQ(batch.pending(), 0u);
}

TEST_F(GlRendererTest, ASpriteThatDoesNotDecodeInAPrefetchIsMissingAndNotRetried) {
    const Sprite* button = engine_->assets().sprite("UI/button");
    ASSERT_NE(button, nullptr);
    // A copy that differs from the store's sprite in its bytes alone, so the failure must be kept
    // for those bytes and not for the name. The store's own sprite stays untouched.
    Sprite broken = *button;  // its name, other bytes
    broken.png = std::make_shared<const std::vector<uint8_t>>(
        std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3});
    GlTextureCache cache;
    cache.prefetch(&broken, 50, 50);
    EXPECT_EQ(cache.pending(), 1u);
    cache.startDecoding();
    // The capture opens after startDecoding(), so the message has to come out when the result is
    // taken, or later. It must end before the checks, which would otherwise print into it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(cache.get(&broken, 50, 50), nullptr);
    // A larger size would normally mean decoding again; for a sprite known to be broken, neither
    // get() nor prefetch() may try, and so pending() stays at 0.
    EXPECT_EQ(cache.get(&broken, 200, 200), nullptr);
    cache.prefetch(&broken, 200, 200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cache.pending(), 0u);
    EXPECT_NE(err.find("sprite not drawn"), std::string::npos) << err;
    // First and last position are the same only if the message occurs once. The check above rules
    // out the case where both are npos.
    EXPECT_EQ(err.find("sprite not drawn"), err.rfind("sprite not drawn")) << "reported once";
    // The same file name with the store's good bytes is another texture, not the failure.
    EXPECT_NE(cache.get(button, 50, 50), nullptr);
}

TEST_F(GlRendererTest, DrawingReadsNoAssetFile) {
    // The counter wraps the reader of the engine that SetUp() made and shares ownership of it, so
    // it outlives that engine's reset below.
    auto reader = std::make_shared<CountingReader>(engine_->assets().reader());
    EngineConfig config;
    config.screenSize = Vec2(kW, kH);
    config.assetReader = reader;
    renderer_.reset();
    engine_.reset();  // one engine at a time
    engine_ = std::make_unique<Engine>(std::move(config));
    // The new engine has a scene of its own and needs its own camera. camera_ belonged to the
    // engine just reset, so this test doesn't use it.
    SceneObject& cam = engine_->scene().create("Camera");
    cam.setPosition(Vec3(0, 0, -10));
    engine_->setMainCamera(&cam.add<Camera>());
    // A textured mesh (a ball's material), a world sprite and a UI image, all loaded up front.
    SceneObject& ball = engine_->scene().create("Ball");
    const Material* kit = engine_->assets().material("Materials/Balls/Left/left_1");
    ASSERT_NE(kit, nullptr);
    ASSERT_FALSE(kit->texture.empty());
    ball.add<MeshRenderer>(MeshKind::Sphere).setSharedMaterial(kit);
    ball.setLocalScale(Vec3(3.0f));
    // Looking the texture up by name loads it now, before the counts are copied. The ball's
    // material holds only the name, so a first lookup while drawing would show up as a read.
    ASSERT_NE(engine_->assets().sprite(kit->texture), nullptr);
    SceneObject& mark = engine_->scene().create("Mark");
    mark.setPosition(Vec3(3, 3, 0));
    mark.add<SpriteRenderer>().sprite = engine_->assets().sprite("UI/icon_play");
    SceneObject& root = canvas();
    auto& img = engine_->scene().create("Icon", &root).add<Image>();
    img.sprite = engine_->assets().sprite("UI/button");
    img.rect = RectTransform::at({0.5f, 0.2f}, {0, 0}, {200, 200});
    ASSERT_TRUE(engine_->assets().missing().empty());
    // A copy, as the reader goes on counting. The renderer is made after this point, so anything
    // its init() read through the engine's store would count as well; the font comes through the
    // separate reader in options().
    const auto loaded = reader->reads;
    EXPECT_EQ(loaded.at("UI/button.png"), 1) << "a sprite's file is read once, whole, at load";

    renderer_ = std::make_unique<GlRenderer>();
    std::string error;
    ASSERT_TRUE(renderer_->init(options(), error)) << error;
    // About 67, 20 and 167 pixels on the screen: the first needs the button's 128-pixel level, the
    // second is served by it, and the third needs all 256.
    for (float size : {200.0f, 60.0f, 500.0f}) {  // new mip levels are decoded, not read
        img.rect = RectTransform::at({0.5f, 0.2f}, {0, 0}, {size, size});
        draw();
    }
    // Comparing whole maps catches a file read again as well as one that wasn't read before.
    EXPECT_EQ(reader->reads, loaded) << "drawing read an asset file";
    EXPECT_NE(at(kW / 2, kH / 2).r + at(kW / 2, kH / 2).g + at(kW / 2, kH / 2).b, 0)
        << "the ball is drawn";
}

TEST_F(GlRendererTest, ASpriteDrawnSmallLooksTheSameWhicheverLevelsAreKept) {
    SceneObject& root = canvas();
    auto& img = engine_->scene().create("Icon", &root).add<Image>();
    img.sprite = engine_->assets().sprite("UI/icon_play");  // 192 x 192
    ASSERT_NE(img.sprite, nullptr);
    img.color = {1, 1, 1, 1};
    auto drawAt = [&](float referenceUnits) {  // the screen is a third of the reference
        img.rect = RectTransform::at({0.5f, 0.5f}, {0, 0}, {referenceUnits, referenceUnits});
        draw();
        return pixels_;
    };
    const auto smallFirst = drawAt(150);  // 50 px: the 96-pixel level and below
    // The frame is not kept: this draw is there to make the cached texture grow, so that the next
    // small one is drawn from a texture that holds more levels.
    drawAt(540);                          // 180 px: the whole image again
    const auto smallAfter = drawAt(150);
    int differ = 0;
    // Compares each byte of the two frames, not just the icon, and lets a difference of 1 pass as
    // rounding.
    for (size_t i = 0; i < smallFirst.size(); ++i)
        differ += std::abs(smallFirst[i] - smallAfter[i]) > 1;
    EXPECT_EQ(differ, 0);
    const int x = kW / 2 - 2, y = kH / 2 - 2;
    // Guards against two blank frames that agree: near the centre the frame must differ from its
    // corner.
    EXPECT_NE(at(smallFirst, x, y).g, at(smallFirst, 2, 2).g) << "the icon is drawn";
}

TEST_F(GlRendererTest, TextTexturesAreRebuiltOnlyWhenTheTextOrItsSizeChanges) {
    SceneObject& root = canvas();
    auto& text = engine_->scene().create("Score", &root).add<Text>();
    text.rect = RectTransform::at({0.5f, 0.5f}, {0, 0}, {900, 300});
    text.fontSize = 200;
    text.color = {1, 1, 0, 1};
    text.setText("88");
    draw();
    // Later checks count from here, so it doesn't matter how many builds the first draw took.
    const uint64_t first = renderer_->stats().textBuilds;
    // Yellow glyph pixels around the centre.
    int yellow = 0;
    // A window of 120 x 60 pixels around the centre. Yellow means high red and green with little
    // blue, which neither a white glyph nor one drawn without its colour would give.
    for (int y = kH / 2 - 30; y < kH / 2 + 30; ++y)
        for (int x = kW / 2 - 60; x < kW / 2 + 60; ++x) {
            const Pixel p = at(x, y);
            if (p.r > 200 && p.g > 200 && p.b < 80) ++yellow;
        }
    EXPECT_GT(yellow, 200);

    draw();
    draw();
    EXPECT_EQ(renderer_->stats().textBuilds, first) << "unchanged text must not be rebuilt";

    text.setText("89");
    draw();
    // One build for the new string, and none for the draw after it: the new texture must have
    // taken the old one's place in the cache.
    EXPECT_EQ(renderer_->stats().textBuilds, first + 1);
    draw();
    EXPECT_EQ(renderer_->stats().textBuilds, first + 1);

    text.fontSize = 100;
    draw();
    EXPECT_EQ(renderer_->stats().textBuilds, first + 2);

    // Inactive text must neither be drawn nor cost a build, and as it was the canvas's only
    // element, the UI count falls to 0.
    text.object().setActive(false);
    draw();
    EXPECT_EQ(renderer_->stats().textBuilds, first + 2);
    EXPECT_EQ(renderer_->stats().uiElements, 0);
}

// --- the program cache -------------------------------------------------------------------

/// A program painting uColor, with `scale` folded into its source (another scale: other
/// sources under the same name).
class ProgramCacheTest : public GlRendererTest {
protected:
    // Builds under the fixed name "paint", which the cache turns into paint.bin. Changing `scale`
    // changes the source text but not that name. A failure is reported here with the compiler's
    // message; callers assert on the result to stop.
    bool build(GlShader& shader, GlProgramCache& cache, const char* scale = "1.0") {
        const std::string fragment = std::string("#version 300 es\nprecision mediump float;\n") +
                                     "uniform vec4 uColor;\nout vec4 fragColor;\n" +
                                     "void main() { fragColor = uColor * " + scale + "; }\n";
        std::string error;
        const bool ok = shader.build("paint", shaders::kScreenVertex, fragment,
                                     gl_.desktop ? "#version 330 core" : "", error, &cache);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    /// The colour at the centre after painting the screen with `shader`.
    Pixel paint(GlShader& shader, glm::vec4 color) {
        // A core profile draws nothing without a vertex array bound, even an empty one. No
        // attributes are supplied: the screen vertex shader places the three corners by itself.
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        // Sets all the state the draw depends on, as the renderer of SetUp() may have left other
        // values. With depth test and blending off, the pixel read back is just what the shader
        // wrote.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kW, kH);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        shader.use();
        shader.set("uColor", color);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        uint8_t px[4] = {};
        glReadPixels(kW / 2, kH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glDeleteVertexArrays(1, &vao);
        return {px[0], px[1], px[2]};
    }

    // Must stay above folder_, which is initialised from it. Each test is a new fixture object, so
    // each starts with an empty folder.
    scenario::TempDir dir_;
    const std::string folder_ = dir_.file("cache/programs");  // made by the first store
};

TEST_F(ProgramCacheTest, ALaterLaunchLoadsTheStoredProgramAndItDrawsAsCompiled) {
    {
        // The inner scope ends the first launch: its cache and shader are gone before the second
        // opens the folder, so the file is all that passes between them.
        GlProgramCache cache(folder_);
        if (!cache.enabled()) GTEST_SKIP() << "the driver offers no program binary format";
        GlShader shader;
        ASSERT_TRUE(build(shader, cache));
        EXPECT_EQ(cache.loaded(), 0);
        EXPECT_EQ(cache.stored(), 1);
        EXPECT_TRUE(cache.warning().empty()) << cache.warning();
        EXPECT_TRUE(std::filesystem::is_regular_file(folder_ + "/paint.bin"));
        expectSame(paint(shader, {1, 0, 0, 1}), {255, 0, 0}, 1);
    }
    // A new cache counts from zero, so one loaded and none stored means that the program came from
    // the file alone.
    GlProgramCache next(folder_);
    GlShader shader;
    ASSERT_TRUE(build(shader, next));
    EXPECT_EQ(next.loaded(), 1);
    EXPECT_EQ(next.stored(), 0);
    // Its uniforms are found and set as in a compiled one.
    expectSame(paint(shader, {0, 1, 0, 1}), {0, 255, 0}, 1);
    // Three different values show that each component reaches the loaded program: 0.2 * 255 = 51
    // and 0.4 * 255 = 102.
    expectSame(paint(shader, {0.2f, 0.4f, 1, 1}), {51, 102, 255}, 1);
}

TEST_F(ProgramCacheTest, AFileItCannotUseIsCompiledFromSourceAndReplaced) {
    // Each case stores a good file, lets `damage` change its bytes and builds again with `scale`.
    // The last one leaves the file whole and changes the sources instead.
    struct Case {
        const char* what;
        void (*damage)(std::string& bytes);
        const char* scale;  // of the build that finds the damaged file
    };
    const Case cases[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }, "1.0"},
        {"empty", [](std::string& b) { b.clear(); }, "1.0"},
        {"a byte of the binary flipped", [](std::string& b) { b.back() ^= 0x5a; }, "1.0"},
        {"a byte of the header flipped", [](std::string& b) { b[1] ^= 0x20; }, "1.0"},
        {"the binary and its checksum rewritten as garbage",
         [](std::string& b) {
             // A file that passes our checks but that the driver refuses, as after a driver
             // update: recompute the checksum over garbage.
             for (size_t i = 32; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
             // The binary starts at byte 32 and its checksum sits in bytes 24 to 31. This loop
             // must compute just what the cache does, or the file would already fail the checksum
             // and the driver's refusal would go untested. The product is meant to wrap at 64
             // bits.
             uint64_t h = 14695981039346656037ull;
             for (size_t i = 32; i < b.size(); ++i) {
                 h ^= static_cast<unsigned char>(b[i]);
                 h *= 1099511628211ull;
             }
             std::memcpy(&b[24], &h, sizeof h);
         },
         "1.0"},
        {"stored from other sources", [](std::string&) {}, "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start without a file, so that the build below stores a fresh one and no case works on
        // what the last one left.
        std::filesystem::remove_all(folder_);
        {
            GlProgramCache cache(folder_);
            if (!cache.enabled()) GTEST_SKIP() << "the driver offers no program binary format";
            GlShader shader;
            ASSERT_TRUE(build(shader, cache));
        }
        const std::string file = folder_ + "/paint.bin";
        std::string bytes = scenario::readFile(file);
        c.damage(bytes);
        // The unnamed stream is closed at the end of this statement, so the damaged bytes are on
        // disk before the next cache opens the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        GlProgramCache cache(folder_);
        GlShader shader;
        ASSERT_TRUE(build(shader, cache, c.scale));
        EXPECT_EQ(cache.loaded(), 0);
        EXPECT_EQ(cache.stored(), 1);
        // Half of 255 is 127.5, so 128 within a tolerance of 1. For the changed sources this also
        // proves that the old program, which would paint 255, was not used.
        const int red = c.scale[0] == '0' ? 128 : 255;
        expectSame(paint(shader, {1, 0, 0, 1}), {red, 0, 0}, 1);

        GlProgramCache next(folder_);
        GlShader again;
        ASSERT_TRUE(build(again, next, c.scale));
        EXPECT_EQ(next.loaded(), 1) << "the replaced file serves the next launch";
    }
}

TEST_F(ProgramCacheTest, AFolderThatCannotBeMadeLeavesTheProgramCompiledWithAWarning) {
    // folder_ is cache/programs, so a plain file named cache makes it impossible to create. The
    // build must still succeed, since storing is only an extra.
    std::ofstream(dir_.file("cache")) << "a file where the folder would go";
    GlProgramCache cache(folder_);
    if (!cache.enabled()) GTEST_SKIP() << "the driver offers no program binary format";
    GlShader shader;
    ASSERT_TRUE(build(shader, cache));
    EXPECT_EQ(cache.stored(), 0);
    EXPECT_NE(cache.warning().find("compiled programs are not kept"), std::string::npos)
        << cache.warning();
    expectSame(paint(shader, {0, 0, 1, 1}), {0, 0, 255}, 1);
}

TEST_F(ProgramCacheTest, AnotherProgramsBinaryWithItsHeaderRewrittenIsRefused) {
    // The uniform has another name than in "paint", so the two programs differ in what they offer
    // and not only in their bytes.
    const std::string tintFragment =
        std::string("#version 300 es\nprecision mediump float;\n") +
        "uniform vec4 uTint;\nout vec4 fragColor;\nvoid main() { fragColor = uTint; }\n";
    {
        GlProgramCache cache(folder_);
        if (!cache.enabled()) GTEST_SKIP() << "the driver offers no program binary format";
        GlShader paint, tint;
        ASSERT_TRUE(build(paint, cache));
        std::string error;
        ASSERT_TRUE(tint.build("tint", shaders::kScreenVertex, tintFragment,
                               gl_.desktop ? "#version 330 core" : "", error, &cache))
            << error;
        ASSERT_EQ(cache.stored(), 2);
    }
    // The forgery: tint's file under paint's name with paint's key, its checksum still right.
    const std::string paintFile = folder_ + "/paint.bin";
    std::string forged = scenario::readFile(folder_ + "/tint.bin");
    const std::string genuine = scenario::readFile(paintFile);
    ASSERT_GE(genuine.size(), 32u);
    // Bytes 8 to 15 of the header hold the key. The checksum covers the bytes from 32 on, so
    // swapping the key leaves it valid, and the refusal has to rest on something other than those
    // two.
    forged.replace(8, 8, genuine.substr(8, 8));
    std::ofstream(paintFile, std::ios::binary | std::ios::trunc) << forged;

    GlProgramCache cache(folder_);
    GlShader shader;
    ASSERT_TRUE(build(shader, cache));
    EXPECT_EQ(cache.loaded(), 0) << "another program's binary was used";
    EXPECT_EQ(cache.stored(), 1) << "compiled from its own sources and stored again";
    EXPECT_NE(cache.warning().find("another program"), std::string::npos) << cache.warning();
    // Had tint's program been taken, there would be no uColor to set and the screen would not turn
    // green.
    expectSame(paint(shader, {0, 1, 0, 1}), {0, 255, 0}, 1);
}

TEST_F(ProgramCacheTest, ALinkedCacheFolderIsNeitherReadNorWritten) {
    const std::string victim = dir_.file("elsewhere");
    std::filesystem::create_directories(victim);
    // The parent is a real folder and only the last part of the path is a link, so it is the link
    // itself that has to be noticed.
    std::filesystem::create_directories(dir_.file("cache"));
    std::filesystem::create_directory_symlink(victim, folder_);
    GlProgramCache cache(folder_);
    if (!cache.enabled()) GTEST_SKIP() << "the driver offers no program binary format";
    GlShader shader;
    ASSERT_TRUE(build(shader, cache));
    EXPECT_EQ(cache.stored(), 0);
    // The target exists and can be written to, so it stays empty only because the cache declined
    // to go through the link.
    EXPECT_TRUE(std::filesystem::is_empty(victim)) << "a program file went through the link";
    EXPECT_NE(cache.warning().find("symbolic link"), std::string::npos) << cache.warning();
    expectSame(paint(shader, {1, 0, 0, 1}), {255, 0, 0}, 1);
}

TEST_F(ProgramCacheTest, TheRendererDrawsTheSameFrameWithProgramsFromItsFolder) {
    if (!GlProgramCache(folder_).enabled())
        GTEST_SKIP() << "the driver offers no program binary format";
    // Every program of the first frame: lit and neon meshes, the sky and the ground, bloom (its
    // blur as a GPU pass), quads.
    auto useRenderer = [&](const std::string& folder) {
        renderer_ = std::make_unique<GlRenderer>();
        RendererOptions o = options();
        o.programFolder = folder;
        // Fixed, so that the blur's program is among those built and stored, whatever blur the
        // renderer would choose by default.
        o.bloomBlur = BloomBlur::Gpu;
        std::string error;
        ASSERT_TRUE(renderer_->init(o, error)) << error;
        EXPECT_TRUE(renderer_->warning().empty()) << renderer_->warning();
    };
    useRenderer("");
    neonBar(Vec3(4, 1, 2), {0.1f, 0.7f, 0.9f, 1});
    SceneObject& ball = engine_->scene().create("Ball");
    ball.setPosition(Vec3(0, 2, 0));
    ball.add<MeshRenderer>(MeshKind::Sphere).material().color = {1, 0.3f, 0.6f, 1};
    SceneObject& root = canvas();
    auto& img = engine_->scene().create("Button", &root).add<Image>();
    img.rect = RectTransform::at({0.5f, 0.2f}, {0, 0}, {300, 300});
    img.cornerRadius = 150;
    // Here the baseline is the full scene, drawn by a renderer that was not given folder_; both
    // launches below are held against it.
    const auto compiled = baseline();

    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "the first launch, storing" : "the next, loading");
        useRenderer(folder_);
        draw();
        // The number of programs this scene uses. It has to change when the scene, or the
        // renderer's first frame, comes to need more or fewer.
        EXPECT_EQ(renderer_->stats().programsLoaded, launch == 0 ? 0 : 6);
        // Compared without tolerance: a loaded program has to give the same bytes as a compiled
        // one.
        EXPECT_TRUE(pixels_ == compiled) << "the frame differs from the compiled programs'";
    }
}

}  // namespace
