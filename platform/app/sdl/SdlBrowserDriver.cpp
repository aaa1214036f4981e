#include "platform/app/BrowserDriver.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/app/Json.h"
#include "platform/app/QualitySwitch.h"
#include "platform/app/Script.h"
#include "platform/app/Startup.h"
#include "platform/app/StateDump.h"
#include "platform/app/sdl/SdlPlatform.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

/// The page's progress folder, kept in IndexedDB (preload.js loads and syncs it).
constexpr const char* kProgressRoot = "/persist";
/// Longest frame time fed to the game; a tab that stalls is slowed down, not skipped ahead.
constexpr double kMaxFrameSeconds = 0.1;

// The page's side: start-up news and the progress folder's sync (preload.js).
EM_JS(void, pageStarted, (void* driver), {
    Module["duohopDriver"] = driver;
    if (Module["onGameStarted"]) Module["onGameStarted"]();
});
EM_JS(void, persistCheck, (), { Module["duohopPersist"].check(); });
// Why the progress folder does not reach IndexedDB, in a few words; empty while it does.
EM_JS(void, persistFailure, (char* out, int size),
      { stringToUTF8(Module["duohopPersist"].failure(), out, size); });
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

    /// Opens the preferences, the canvas and the game; false with the reason on stderr and
    /// `status` set.
    bool start(int& status);
    void frame();

    /// The state dump, as the headless build writes it.
    const char* state() {
        text_ = stateDump(sdl_.engine(), hooks_.dumpGame);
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
    EventUse onEvent(const SDL_Event& ev);
    void hidden();
    void syncProgress();
    void applyQuality();

    Options options_;
    GameHooks hooks_;
    SdlPlatform sdl_;
    std::unique_ptr<InputAgent> agent_;
    std::unique_ptr<QualitySwitch> quality_;
    Uint64 last_ = 0;
    std::string text_;
};

bool SdlBrowserDriver::start(int& status) {
    // Progress lives in the folder the page keeps in IndexedDB (the games client's score file
    // beside the preferences); the built-in player keeps its own in memory, as in the window.
    Startup& startup = sdl_.makeStartup(options_, hooks_);
    PrefsPlan prefs;
    prefs.whenUnset = options_.autoplay ? PrefsDefault::Memory : PrefsDefault::UserFile;
    if (!options_.autoplay && options_.prefsPath.empty()) {
        std::string why;
        prefs.userFile = browserPrefPath(why);
        if (prefs.userFile->empty()) std::cerr << "duohop: warning: " << why << '\n';
    }
    // Unusable saved progress is no reason to refuse to play: the save notice says so.
    prefs.onUnusable = UnusablePrefs::PlayFromMemory;
    if (!startup.openPreferences(prefs)) {
        status = startup.status();
        return false;
    }
    status = kExitSetup;
    // The page sizes the canvas with CSS; SDL follows it (and the pixel ratio) on resizes.
    SdlWindowPlan plan;
    plan.size = Vec2(540.0f, 960.0f);
    plan.centered = false;
    plan.desktopGlFallback = false;
    plan.surface = "the canvas";
    plan.context = "a WebGL 2";
    if (!sdl_.open(plan)) return false;
    if (!sdl_.startRenderer({}, options_.fontPath, true)) return false;
    // The page has no threads to open the sound on, and its audio waits for the first tap.
    if (!sdl_.launch(options_.seed, sdl_.makeParts(options_.assetsDir, AudioOpening::Now))) {
        status = startup.status();
        return false;
    }
    if (options_.autoplay && hooks_.makeAutoPlayer)
        agent_ = hooks_.makeAutoPlayer(options_.autoplayMode, options_.seed);
    // The page's refresh rate is not known here: 60 is assumed.
    quality_ = std::make_unique<QualitySwitch>(options_, sdl_.engine().prefs(), true, 0.0);
    applyQuality();

    SDL_AddEventWatch(&SdlBrowserDriver::watch, this);
    status = kExitOk;
    return true;
}

// Runs as SDL queues each event, so also from the page's own handlers between frames: a tab
// that is hidden gets no more frames, and a page that closes gets none at all.
int SdlBrowserDriver::watch(void* self, SDL_Event* ev) {
    auto* d = static_cast<SdlBrowserDriver*>(self);
    const bool window = ev->type == SDL_WINDOWEVENT;
    if ((window && ev->window.event == SDL_WINDOWEVENT_HIDDEN) || ev->type == SDL_APP_TERMINATING)
        d->hidden();
    else if (window && ev->window.event == SDL_WINDOWEVENT_SHOWN)
        d->sdl_.engine().audio().setSuspended(false);
    return 1;
}

// A hidden tab may never come back (a phone closes it unseen): pause, go quiet, save now.
void SdlBrowserDriver::hidden() {
    sdl_.releaseInput();
    if (hooks_.onFocusLost) hooks_.onFocusLost();
    sdl_.engine().audio().setSuspended(true);
    sdl_.engine().prefs().flush();
    syncProgress();
}

// Hands the progress folder to IndexedDB (preload.js) and the save notice what it says.
void SdlBrowserDriver::syncProgress() {
    persistCheck();
    char why[128] = {};
    persistFailure(why, sizeof why);
    sdl_.engine().prefs().setStorageFailure(why);
}

// The window's events the page heeds; the rest is input (and hidden tabs are watched above).
EventUse SdlBrowserDriver::onEvent(const SDL_Event& ev) {
    if (ev.type != SDL_WINDOWEVENT) return EventUse::Input;
    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        ev.window.event == SDL_WINDOWEVENT_RESIZED) {
        sdl_.updateSizes();
    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        sdl_.releaseInput();
        if (hooks_.onFocusLost) hooks_.onFocusLost();
    }
    return EventUse::Taken;
}

/// Phones report pixel ratios of 3 and more, which would draw the 3D scene at up to sixteen
/// times the pixels of the page's CSS size; past 2 the eye sees no difference, the GPU does.
constexpr double kMaxPixelRatio = 2.0;

void SdlBrowserDriver::applyQuality() {
    GlRenderer& renderer = sdl_.renderer();
    RenderSettings settings = renderer.settings();
    const bool low = quality_->quality() == Quality::Low;
    const double ratio = emscripten_get_device_pixel_ratio();
    const float capped = ratio > kMaxPixelRatio ? static_cast<float>(kMaxPixelRatio / ratio) : 1.0f;
    settings.bloom = !low;
    settings.renderScale = capped * (low ? QualitySwitch::kLowRenderScale : 1.0f);
    renderer.setSettings(settings);
}

void SdlBrowserDriver::frame() {
    sdl_.pollEvents([this](const SDL_Event& ev) { return onEvent(ev); });
    const Uint64 now = SDL_GetPerformanceCounter();
    const double measured =
        static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    const double dt = sdl_.steps() == 0 ? options_.dt : std::clamp(measured, 0.0, kMaxFrameSeconds);
    last_ = now;
    // Judged as in the window: live play only, never the first frame.
    const bool playing = hooks_.runStatus && hooks_.runStatus().playing;
    if (sdl_.steps() > 0 && quality_->frame(measured, playing)) {
        applyQuality();
        if (quality_->quality() == Quality::Low)
            std::cerr << "duohop: the page cannot keep up with the display; drawing at low "
                         "quality for now\n";
    }

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_.window(), &w, &h);
    sdl_.step(dt, w, h, FramePlayers{nullptr, agent_.get()});
    // Read before the browser shows the frame: its drawing buffer is not kept after that.
    if (captureWanted()) {
        const std::vector<uint8_t> rgba = sdl_.renderer().readPixels(w, h);
        captured(rgba.data(), w, h);
    }
    syncProgress();
}

/// CSS pixels from the canvas's top-left, for drawable pixels from its bottom-left.
Vec2 SdlBrowserDriver::toPage(Vec2 p) const {
    const Vec2 drawable = sdl_.drawableSize();
    const Vec2 k = sdl_.windowSize() / drawable;
    return {p.x * k.x, (drawable.y - p.y) * k.y};
}

const char* SdlBrowserDriver::element(const std::string& name) {
    const UIElement* el = sdl_.engine().ui().visibleElement(name);
    if (!el) return "null";
    const Rect& r = el->screenRect();
    const Vec2 topLeft = toPage({r.x, r.y + r.height});
    const Vec2 size = toPage({r.x + r.width, r.y}) - topLeft;
    text_ = jsonText(
        Json{{"x", topLeft.x}, {"y", topLeft.y}, {"width", size.x}, {"height", size.y}}, false);
    return text_.c_str();
}

const char* SdlBrowserDriver::point(Vec3 world) {
    const Camera* camera = sdl_.engine().mainCamera();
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
