#include "platform/app/BrowserDriver.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include <SDL.h>

#include "platform/app/Json.h"
#include "platform/app/QualitySwitch.h"
#include "platform/app/Replay.h"
#include "platform/app/Script.h"
#include "platform/app/Startup.h"
#include "platform/app/StateDump.h"
#include "platform/app/sdl/SdlPlatform.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/Services.h"
#include "platform/services/local/RunArchive.h"
#include "platform/ui/UI.h"

// The page's services (platform/app/web/page_services.js).
extern "C" {
int duohop_page_take_backs();
void duohop_page_hand_recording(const char* bytes, size_t size);
void duohop_page_context_lost();
void duohop_page_context_restored();
}

namespace engine {

namespace {

/// The page's progress folder, kept in IndexedDB (preload.js loads and syncs it).
constexpr const char* kProgressRoot = "/persist";
/// Longest step fed to the game in one frame. A slower frame's time beyond it is owed to the
/// frames after (a phone's page drawing at 8-20 frames a second keeps real time), up to
/// kMaxOwedSeconds: a tab that stalls for longer is slowed down, not skipped ahead.
constexpr double kMaxFrameSeconds = 0.1;
constexpr double kMaxOwedSeconds = 0.25;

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
    /// Hands the page the recording of everything played since launch.
    void handRecording();
    /// Hands the page the replay of kept run `index` (0 the newest); its score, or -1 when
    /// there is no such run.
    double handKeptRun(int index);

private:
    static int watch(void* self, SDL_Event* ev);
    Vec2 toPage(Vec2 drawablePoint) const;
    EventUse onEvent(const SDL_Event& ev);
    void hidden();
    void syncProgress();
    void applyQuality();
    void pauseRun();
    double frameSeconds();
    static EM_BOOL contextLost(int type, const void* event, void* self);
    static EM_BOOL contextRestored(int type, const void* event, void* self);
    bool rebuildRenderer();

    Options options_;
    GameHooks hooks_;
    SdlPlatform sdl_;
    std::unique_ptr<InputAgent> agent_;
    std::unique_ptr<QualitySwitch> quality_;
    Uint64 last_ = 0;
    double owedSeconds_ = 0.0;  // measured time not yet stepped
    bool contextLost_ = false, contextBack_ = false;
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
    if (!sdl_.launch(sdl_.launchSeed(!options_.autoplay),
                     sdl_.makeParts(options_.assetsDir, AudioOpening::Now))) {
        status = startup.status();
        return false;
    }
    if (options_.autoplay && hooks_.makeAutoPlayer)
        agent_ = hooks_.makeAutoPlayer(options_.autoplayMode, options_.seed);
    // The page's refresh rate is not known here: 60 is assumed.
    quality_ = std::make_unique<QualitySwitch>(options_, sdl_.engine().prefs(), true, 0.0);
    applyQuality();

    SDL_AddEventWatch(&SdlBrowserDriver::watch, this);
    // The browser drops the GL context when the GPU is needed elsewhere (or resets); cancelling
    // the loss asks for it back, and the renderer is then made anew.
    emscripten_set_webglcontextlost_callback("#canvas", this, EM_FALSE,
                                             &SdlBrowserDriver::contextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", this, EM_FALSE,
                                                 &SdlBrowserDriver::contextRestored);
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

// The run pauses, as in the window, and its recording says so.
void SdlBrowserDriver::pauseRun() {
    sdl_.releaseInput();
    sdl_.recordFocusLost();
    if (hooks_.onFocusLost) hooks_.onFocusLost();
}

EM_BOOL SdlBrowserDriver::contextLost(int, const void*, void* self) {
    auto* d = static_cast<SdlBrowserDriver*>(self);
    d->contextLost_ = true;
    duohop_page_context_lost();
    return EM_TRUE;  // the default is to give the context up for good
}

EM_BOOL SdlBrowserDriver::contextRestored(int, const void*, void* self) {
    auto* d = static_cast<SdlBrowserDriver*>(self);
    d->contextBack_ = true;
    return EM_TRUE;
}

// The context is back with nothing in it: every GPU resource is built again from the asset
// store, as the window does after a reset, drawing as before.
bool SdlBrowserDriver::rebuildRenderer() {
    contextLost_ = contextBack_ = false;
    duohop_page_context_restored();
    sdl_.contextReset();
    if (!sdl_.startRenderer({}, options_.fontPath, false)) return false;
    applyQuality();
    return true;
}

// A hidden tab may never come back (a phone closes it unseen): pause, go quiet, save now.
void SdlBrowserDriver::hidden() {
    pauseRun();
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
        pauseRun();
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

// The step for this frame, timed as the window times live frames.
double SdlBrowserDriver::frameSeconds() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 last = std::exchange(last_, now);
    if (sdl_.steps() == 0) return options_.dt;
    const double measured =
        static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
    // Judged as in the window: live play only, never the first frame.
    const bool playing = hooks_.runStatus && hooks_.runStatus().playing;
    if (quality_->frame(measured, playing)) {
        applyQuality();
        if (quality_->quality() == Quality::Low)
            std::cerr << "duohop: the page cannot keep up with the display; drawing at low "
                         "quality for now\n";
    }
    // Whole milliseconds, the remainder owed to the next frames: what a replay holds exactly.
    const double wanted = std::max(measured, 0.0) + owedSeconds_;
    const double step = std::min(
        std::max(0.0, std::round(wanted / kLiveFrameTick)) * kLiveFrameTick, kMaxFrameSeconds);
    owedSeconds_ = std::min(wanted - step, kMaxOwedSeconds);
    return step;
}

void SdlBrowserDriver::frame() {
    sdl_.pollEvents([this](const SDL_Event& ev) { return onEvent(ev); });
    // The browser's back (its history) is the back key, as Escape is.
    for (int n = duohop_page_take_backs(); n > 0; --n) sdl_.engine().input().keyDown(Key::Back);
    if (contextBack_ && !rebuildRenderer()) {
        std::cerr << "duohop: the game cannot draw after the WebGL context came back\n";
        emscripten_cancel_main_loop();
        return;
    }
    const double dt = frameSeconds();

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_.window(), &w, &h);
    sdl_.step(dt, w, h, FramePlayers{nullptr, agent_.get()});
    // Read before the browser shows the frame: its drawing buffer is not kept after that.
    if (captureWanted() && !contextLost_) {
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

void SdlBrowserDriver::handRecording() {
    const std::string bytes = encodeReplay(sdl_.recording());
    duohop_page_hand_recording(bytes.data(), bytes.size());
}

double SdlBrowserDriver::handKeptRun(int index) {
    const std::vector<const ArchivedRun*> recent = sdl_.engine().runs().recent();
    if (index < 0 || static_cast<size_t>(index) >= recent.size()) return -1.0;
    const ArchivedRun& run = *recent[static_cast<size_t>(index)];
    duohop_page_hand_recording(run.replay.data(), run.replay.size());
    return static_cast<double>(run.score);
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

EMSCRIPTEN_KEEPALIVE void duohop_web_recording(void* driver) {
    static_cast<engine::SdlBrowserDriver*>(driver)->handRecording();
}

EMSCRIPTEN_KEEPALIVE double duohop_web_kept_run(void* driver, int index) {
    return static_cast<engine::SdlBrowserDriver*>(driver)->handKeptRun(index);
}

EMSCRIPTEN_KEEPALIVE const char* duohop_web_point(void* driver, float x, float y, float z) {
    return static_cast<engine::SdlBrowserDriver*>(driver)->point({x, y, z});
}
}
