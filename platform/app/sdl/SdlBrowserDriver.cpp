#include "platform/app/BrowserDriver.h"

#include <emscripten.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/app/Json.h"
#include "platform/app/Script.h"
#include "platform/app/Startup.h"
#include "platform/app/StateDump.h"
#include "platform/app/sdl/SdlInputMapper.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/audio/Audio.h"
#include "platform/audio/sdl/SdlAudioBackend.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/sdl/SdlDevice.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
/// The page's progress folder, kept in IndexedDB (preload.js mounts and syncs it).
constexpr const char* kProgressRoot = "/persist";
/// Longest frame time fed to the game; a tab that stalls is slowed down, not skipped ahead.
constexpr double kMaxFrameSeconds = 0.1;

// The page's side: start-up news and the progress folder's sync (preload.js).
EM_JS(void, pageStarted, (void* driver), {
    Module["duohopDriver"] = driver;
    if (Module["onGameStarted"]) Module["onGameStarted"]();
});
EM_JS(void, persistCheck, (), { Module["duohopPersist"].check(); });
// A script on the page asked for the next drawn frame (Module.duohop.capture).
EM_JS(int, captureWanted, (), { return Module["duohop"].captureWanted() ? 1 : 0; });
EM_JS(void, captured, (const uint8_t* rgba, int width, int height), {
    Module["duohop"].captured(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

/// The preference file in the progress folder, which is made when missing; empty with `error`
/// set when it cannot be (preferences then stay in memory for the page's life).
std::string browserPrefPath(std::string& error) {
    const std::string folder = std::string(kProgressRoot) + "/duohop";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return {};
    }
    return folder + "/prefs.db";
}

class SdlBrowserDriver {
public:
    SdlBrowserDriver(const Options& options, const GameHooks& hooks)
        : options_(options), hooks_(hooks) {}

    ~SdlBrowserDriver() {
        startup_.reset();  // the scene goes before the renderer's textures and the context
        renderer_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (sdlInit_) SDL_Quit();
    }

    /// Opens the preferences, the canvas and the game; false with the reason on stderr and
    /// `status` set.
    bool start(int& status);
    void frame();

    /// The state dump, as the headless build writes it.
    const char* state() {
        text_ = stateDump(*engine_, hooks_.dumpGame);
        return text_.c_str();
    }
    /// The visible UI element `name` in CSS pixels from the canvas's top-left, or null.
    const char* element(const std::string& name);
    /// Where the world point shows on the canvas (CSS pixels from the top-left, and the
    /// distance in front of the camera), or null without a main camera.
    const char* point(Vec3 world);

private:
    static int watch(void* self, SDL_Event* ev);
    Vec2 toPage(Vec2 drawablePoint) const;
    void updateSizes();
    void hidden();

    Options options_;
    GameHooks hooks_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlInit_ = false;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<Startup> startup_;
    Engine* engine_ = nullptr;  // the start-up's, once launched
    std::unique_ptr<InputAgent> agent_;
    SdlInputMapper input_;
    Vec2 windowSize_{1.0f}, drawable_{1.0f};
    Uint64 last_ = 0;
    bool first_ = true;
    std::string text_;
};

bool SdlBrowserDriver::start(int& status) {
    // Progress lives in the folder the page keeps in IndexedDB (the games client's score file
    // beside the preferences); the built-in player keeps its own in memory, as in the window.
    startup_ = std::make_unique<Startup>(options_, hooks_, std::cerr);
    PrefsPlan prefs;
    prefs.whenUnset = options_.autoplay ? PrefsDefault::Memory : PrefsDefault::UserFile;
    if (!options_.autoplay && options_.prefsPath.empty()) {
        std::string why;
        prefs.userFile = browserPrefPath(why);
        if (prefs.userFile->empty()) std::cerr << "duohop: warning: " << why << '\n';
    }
    // Unusable saved progress is no reason to refuse to play: the save notice says so.
    prefs.onUnusable = UnusablePrefs::PlayFromMemory;
    if (!startup_->openPreferences(prefs)) {
        status = startup_->status();
        return false;
    }
    status = kExitSetup;
    auto fail = [](const std::string& why) {
        std::cerr << "duohop: " << why << '\n';
        return false;
    };
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        return fail(std::string("cannot start SDL: ") + SDL_GetError());
    sdlInit_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The page sizes the canvas with CSS; SDL follows it (and the pixel ratio) on resizes.
    window_ = SDL_CreateWindow("Duo Hop", 0, 0, 540, 960,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return fail(std::string("cannot use the canvas: ") + SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail(std::string("cannot get a WebGL 2 context: ") + SDL_GetError());

    RendererOptions ro;
    ro.fontFile = options_.fontPath.empty() ? kFont : options_.fontPath;
    renderer_ = std::make_unique<GlRenderer>();
    std::string error;
    if (!renderer_->init(ro, error)) return fail("the renderer cannot start: " + error);
    if (!renderer_->warning().empty())
        std::cerr << "duohop: warning: " << renderer_->warning() << '\n';

    DriverParts parts;
    auto assets = std::make_shared<const SdlAssetReader>(options_.assetsDir);
    parts.assetReader = assets;
    parts.device = std::make_unique<SdlDevice>(window_);
    std::string audioError;
    if (auto audio = SdlAudioBackend::open(assets, audioError))
        parts.audio = std::move(audio);
    else
        std::cerr << "duohop: warning: " << audioError << "; playing without sound\n";
    updateSizes();
    parts.screenSize = drawable_;
    if (!startup_->launch(options_.seed, std::move(parts))) {
        status = startup_->status();
        return false;
    }
    engine_ = &startup_->engine();
    if (options_.autoplay && hooks_.makeAutoPlayer)
        agent_ = hooks_.makeAutoPlayer(options_.autoplayMode, options_.seed);

    SDL_AddEventWatch(&SdlBrowserDriver::watch, this);
    status = kExitOk;
    return true;
}

void SdlBrowserDriver::updateSizes() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    windowSize_ = glm::max(Vec2(static_cast<float>(ww), static_cast<float>(wh)), Vec2(1.0f));
    drawable_ = glm::max(Vec2(static_cast<float>(dw), static_cast<float>(dh)), Vec2(1.0f));
    input_.setSizes(windowSize_, drawable_);
    if (engine_) engine_->setScreenSize(drawable_);
}

// Runs as SDL queues each event, so also from the page's own handlers between frames: a tab
// that is hidden gets no more frames, and a page that closes gets none at all.
int SdlBrowserDriver::watch(void* self, SDL_Event* ev) {
    auto* d = static_cast<SdlBrowserDriver*>(self);
    const bool window = ev->type == SDL_WINDOWEVENT;
    if ((window && ev->window.event == SDL_WINDOWEVENT_HIDDEN) || ev->type == SDL_APP_TERMINATING)
        d->hidden();
    else if (window && ev->window.event == SDL_WINDOWEVENT_SHOWN)
        d->engine_->audio().setSuspended(false);
    return 1;
}

// A hidden tab may never come back (a phone closes it unseen): pause, go quiet, save now.
void SdlBrowserDriver::hidden() {
    input_.releaseAll(engine_->input());
    if (hooks_.onFocusLost) hooks_.onFocusLost();
    engine_->audio().setSuspended(true);
    engine_->prefs().flush();
    persistCheck();
}

void SdlBrowserDriver::frame() {
    Engine& engine = *engine_;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_WINDOWEVENT) {
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                ev.window.event == SDL_WINDOWEVENT_RESIZED)
                updateSizes();
            else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                input_.releaseAll(engine.input());
                if (hooks_.onFocusLost) hooks_.onFocusLost();
            }
            continue;
        }
        input_.handle(ev, engine.input());
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const double measured =
        static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    const double dt = first_ ? options_.dt : std::clamp(measured, 0.0, kMaxFrameSeconds);
    first_ = false;
    last_ = now;

    if (agent_) agent_->beforeFrame(engine);
    engine.frame(dt);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    renderer_->render({engine.scene(), engine.ui(), engine.assets(), engine.mainCamera()}, w, h);
    // Read before the browser shows the frame: its drawing buffer is not kept after that.
    if (captureWanted()) {
        const std::vector<uint8_t> rgba = renderer_->readPixels(w, h);
        captured(rgba.data(), w, h);
    }
    persistCheck();
}

/// CSS pixels from the canvas's top-left, for drawable pixels from its bottom-left.
Vec2 SdlBrowserDriver::toPage(Vec2 p) const {
    const Vec2 k = windowSize_ / drawable_;
    return {p.x * k.x, (drawable_.y - p.y) * k.y};
}

const char* SdlBrowserDriver::element(const std::string& name) {
    const UIElement* el = findVisibleElement(*engine_, name);
    if (!el) return "null";
    const Rect& r = el->screenRect();
    const Vec2 topLeft = toPage({r.x, r.y + r.height});
    const Vec2 size = toPage({r.x + r.width, r.y}) - topLeft;
    text_ = jsonText(
        Json{{"x", topLeft.x}, {"y", topLeft.y}, {"width", size.x}, {"height", size.y}}, false);
    return text_.c_str();
}

const char* SdlBrowserDriver::point(Vec3 world) {
    const Camera* camera = engine_->mainCamera();
    if (!camera) return "null";
    const Vec3 p = camera->worldToScreenPoint(world);
    const Vec2 at = toPage({p.x, p.y});
    text_ = jsonText(Json{{"x", at.x}, {"y", at.y}, {"depth", p.z}}, false);
    return text_.c_str();
}

void frameThunk(void* driver) {
    static_cast<SdlBrowserDriver*>(driver)->frame();
}

}  // namespace

int runInBrowser(const Options& options, const GameHooks& hooks) {
    // The driver lives as long as the page: the browser calls its frames after main returns.
    auto driver = std::make_unique<SdlBrowserDriver>(options, hooks);
    int status = kExitOk;
    if (!driver->start(status)) return status;  // the reason is on stderr, which the page shows
    SdlBrowserDriver* d = driver.release();
    pageStarted(d);
    emscripten_set_main_loop_arg(&frameThunk, d, 0, 0);
    return kExitOk;
}

}  // namespace engine

// The page's window into the game (preload.js wraps these as Module.duohop).
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* duohop_web_state(void* driver) {
    return static_cast<engine::SdlBrowserDriver*>(driver)->state();
}

EMSCRIPTEN_KEEPALIVE const char* duohop_web_element(void* driver, const char* name) {
    return static_cast<engine::SdlBrowserDriver*>(driver)->element(name);
}

EMSCRIPTEN_KEEPALIVE const char* duohop_web_point(void* driver, float x, float y, float z) {
    return static_cast<engine::SdlBrowserDriver*>(driver)->point({x, y, z});
}
}
