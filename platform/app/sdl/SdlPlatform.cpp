/*
 * Owns the SDL window, the GL context and the renderer, and drives an engine through them frame by
 * frame. `makeStartup` stores the options and hooks that later calls read, and `open` must succeed
 * before `startRenderer` and `makeParts`, which use the context and the window. `launch` then
 * hands the parts to the Startup, borrows its engine and attaches a recorder. From there
 * `pollEvents` feeds input and `step` advances and draws one frame, while `updateSizes` keeps
 * mapper, recorder and engine agreed on the drawable. `finish` writes the recording if a path was
 * given and returns the exit status.
 */
#include "platform/app/sdl/SdlPlatform.h"

#include "platform/io/AtomicFile.h"
#include "platform/time/WallClock.h"

#include <ctime>
#include <iostream>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "platform/app/ReplayDump.h"
#include "platform/app/Script.h"
#include "platform/app/sdl/SdlInputMapper.h"
#include "platform/app/sdl/StartupReport.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/audio/DeferredAudioBackend.h"
#include "platform/audio/sdl/SdlAudioBackend.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/io/XdgFolders.h"
#include "platform/render/Camera.h"
#include "platform/services/sdl/SdlDevice.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

/// Where the renderer keeps its linked programs between launches.
std::string programFolder() {
#if defined(__ANDROID__)
    const char* internal = SDL_AndroidGetInternalStoragePath();
    return internal ? std::string(internal) + "/programs" : std::string();
#elif defined(__EMSCRIPTEN__)
    return {};  // WebGL keeps no program binaries
#else
    const std::string folder = defaultCacheFolder();
    // An empty cache folder is passed on as it is; appending to it would name `/programs` at the
    // file system's root.
    return folder.empty() ? folder : folder + "/programs";
#endif
}

// Counts only the time the calling thread spent running, not sleeping or waiting, so both readings
// of a difference must come from the same thread.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void warnNoSound(const std::string& why) {
    // One write: the opener thread may say it while the game's thread writes.
    std::cerr << "duohop: warning: " + why + "; playing without sound\n";
}

}  // namespace

SdlPlatform::SdlPlatform() : input_(std::make_unique<SdlInputMapper>()) {}

// Teardown runs in reverse order of creation. `audio_` is a borrowed pointer, so the wait comes
// before `startup_` goes. The checks let a platform whose `open` failed halfway be destroyed too.
SdlPlatform::~SdlPlatform() {
    // The opener thread starts SDL's audio: no other subsystem starts or stops meanwhile.
    if (audio_) audio_->waitForOpening();
    startup_.reset();  // the scene goes before the renderer's textures and the context
    renderer_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlInit_) SDL_Quit();
}

// Adopts whatever context is current without deleting the old one. GL objects made in the old
// context are not rebuilt here; that takes another `startRenderer`.
void SdlPlatform::contextReset() {
    context_ = SDL_GL_GetCurrentContext();
}

// Only the addresses are kept, so `options` and `hooks` must outlive the platform's use of them.
Startup& SdlPlatform::makeStartup(const Options& options, const GameHooks& hooks) {
    options_ = &options;
    hooks_ = &hooks;
    startup_ = std::make_unique<Startup>(options, hooks, std::cerr);
    return *startup_;
}

bool SdlPlatform::open(const SdlWindowPlan& plan) {
    // With these two hints SDL makes no mouse events from touches and no touches from the mouse,
    // so one press does not arrive twice as different fingers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // A portrait game: without the hint SDL lets a resizable window rotate on phones.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    // On an X server without Wayland (Xvfb), skip the Wayland probe and its stderr noise.
    if (!SDL_getenv("SDL_VIDEODRIVER") && SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::cerr << "duohop: cannot open " << plan.surface << ": " << SDL_GetError() << '\n';
        return false;
    }
    sdlInit_ = true;
    reportStartup("sdl");

    if (!openWindow(plan, true)) {
        // The message is copied now because the second attempt can overwrite SDL's error text, and
        // the final report shows both.
        const std::string esError = SDL_GetError();
        if (!plan.desktopGlFallback) {
            std::cerr << "duohop: cannot get " << plan.context << " context on " << plan.surface
                      << ": " << esError << '\n';
            return false;
        }
        if (!openWindow(plan, false)) {
            std::cerr << "duohop: cannot create " << plan.context << " context (" << esError
                      << ") nor a desktop GL 3.3 one (" << SDL_GetError() << ")\n";
            return false;
        }
        desktopGl_ = true;
    }
    // Needs a current context, which creating one in `openWindow` provides. When the plan leaves
    // vsync unset, the swap interval is not touched.
    if (plan.vsync) SDL_GL_SetSwapInterval(*plan.vsync ? 1 : 0);
    reportStartup("window");
    return true;
}

bool SdlPlatform::openWindow(const SdlWindowPlan& plan, bool es) {
    // Clears what an earlier attempt asked for. Attributes must be set before the window is
    // created, because SDL chooses the window's pixel format from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (plan.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int at = plan.centered ? SDL_WINDOWPOS_CENTERED : 0;
    window_ = SDL_CreateWindow("Duo Hop", at, at, static_cast<int>(plan.size.x),
                               static_cast<int>(plan.size.y), flags);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (context_) return true;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
}

const std::shared_ptr<const AssetReader>& SdlPlatform::assets(const std::string& assetsDir) {
    if (!assets_) assets_ = std::make_shared<const SdlAssetReader>(assetsDir);
    return assets_;
}

bool SdlPlatform::startRenderer(const RenderSettings& initial, const std::string& fontPath,
                                bool first) {
    // A renderer left from a lost context goes first (its GL names mean nothing in the new
    // context, where deleting unknown names does nothing); the new one draws as it did.
    RendererOptions ro;
    // Read before the reset below, which destroys the renderer holding them. `initial` therefore
    // matters only when there is no earlier renderer.
    ro.settings = renderer_ ? renderer_->settings() : initial;
    renderer_.reset();
    ro.fontFile = fontPath.empty() ? kDefaultFont : fontPath;
    // A path on the desktop, on Android a name in the APK's assets: SDL finds either.
    if (!fonts_) fonts_ = std::make_shared<const SdlAssetReader>("");
    ro.fonts = fonts_;
    ro.desktopGl = desktopGl_;
    ro.programFolder = programFolder();
    renderer_ = std::make_unique<GlRenderer>();
    std::string error;
    if (!renderer_->init(ro, error)) {
        std::cerr << "duohop: the renderer cannot start" << (first ? "" : " again") << ": " << error
                  << '\n';
        return false;
    }
    if (first && !renderer_->warning().empty())
        std::cerr << "duohop: warning: " << renderer_->warning() << '\n';
    if (first) reportStartup("renderer");
    return true;
}

// Collects what the engine needs from SDL. Ownership of the device and sound goes out with the
// returned parts, while `device_` and `audio_` keep plain pointers for `firstFrameShown` and the
// destructor.
DriverParts SdlPlatform::makeParts(const std::string& assetsDir, AudioOpening audio) {
    DriverParts parts;
    const std::shared_ptr<const AssetReader> assets = this->assets(assetsDir);
    parts.assetReader = assets;
    auto device = std::make_unique<SdlDevice>(window_);
    device_ = device.get();
    parts.device = std::move(device);
    // The opener captures the asset reader's shared pointer by value, so the reader stays alive
    // until the device is opened, however late that is. In the other branch the device opens right
    // here, `audio_` is left alone, and a failure leaves `parts.audio` unset.
    if (audio == AudioOpening::AfterFirstFrame) {
        // What the game plays before the device is open is kept and heard once it is.
        auto deferred = std::make_unique<DeferredAudioBackend>(
            [assets]() -> std::unique_ptr<AudioBackend> {
                std::string error;
                auto opened = SdlAudioBackend::open(assets, error);
                if (!opened) warnNoSound(error);
                return opened;
            },
            [](bool) { reportStartup("audio"); });
        audio_ = deferred.get();
        parts.audio = std::move(deferred);
    } else {
        std::string error;
        if (auto opened = SdlAudioBackend::open(assets, error))
            parts.audio = std::move(opened);
        else
            warnNoSound(error);
        reportStartup("audio");
    }
    updateSizes();
    parts.screenSize = drawable_;
    return parts;
}

// The daily seed is used only for a live run with no seed given and a hook to supply one. Every
// other case takes the seed from the options.
uint32_t SdlPlatform::launchSeed(bool live) const {
    if (!live || options_->seedGiven || !hooks_->dailySeed) return options_->seed;
    return hooks_->dailySeed(static_cast<int64_t>(std::time(nullptr)));
}

bool SdlPlatform::launch(uint64_t seed, DriverParts parts) {
    // The platform may have brought its own device or sound.
    if (parts.device.get() != device_) device_ = nullptr;
    if (parts.audio.get() != audio_) audio_ = nullptr;
    const bool virtualClock = parts.virtualWallClock;
    if (!startup_->launch(seed, std::move(parts))) return false;
    // Set only after a successful launch. `step`, `releaseInput` and input events in `pollEvents`
    // use it unchecked, so they must wait for that.
    engine_ = &startup_->engine();
    // Every run is recorded as it is played: fixed frames in ticks of --dt, live ones in the
    // whole milliseconds the driver steps them by.
    recorder_ = std::make_unique<ReplayRecorder>(
        makeReplayHeader(*startup_, *hooks_, static_cast<uint32_t>(seed),
                         virtualClock ? options_->dt : kLiveFrameTick,
                         virtualClock ? kVirtualWallClockStart : engine_->wallClock().now()),
        engine_->clock());
    // The input holds a plain pointer to the recorder, which sees touches from here on.
    // `runKeeper_` refers to the same recorder.
    engine_->input().setObserver(recorder_.get());
    runKeeper_ = std::make_unique<RunKeeper>(*recorder_, *hooks_);
    // The recorder is looked up when a dump is made, not now, so the dump contains what was
    // recorded up to that moment.
    startup_->setDumpExtras([this](nlohmann::ordered_json& out) {
        dumpReplay({recorder_.get(), options_->recordPath, nullptr, {}, 0}, out);
    });
    reportStartup("scene");
    return true;
}

void SdlPlatform::firstFrameShown() {
    // One after the other: SDL's subsystems are started from one thread at a time.
    if (device_) device_->findMotor();
    if (audio_) audio_->startOpening();
}

// `lifecycle` sees every event first and decides its fate. On Stop the loop ends at once, leaving
// later events in SDL's queue, and false is returned.
bool SdlPlatform::pollEvents(const std::function<EventUse(const SDL_Event&)>& lifecycle) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (lifecycle(ev)) {
            case EventUse::Stop:
                return false;
            case EventUse::Taken:
                break;
            case EventUse::Input:
                input_->handle(ev, engine_->input());
                break;
        }
    }
    return true;
}

// Runs one frame: script and agent act first, then the engine, then the run keeper and the
// script's checks, then drawing. An empty result means carry on; a value is the exit status.
// `times` may be null, which skips the CPU clock readings.
std::optional<int> SdlPlatform::step(double dt, int width, int height, const FramePlayers& players,
                                     StepTimes* times) {
    Engine& engine = *engine_;
    const bool first = steps_++ == 0;
    auto scriptFailed = [&](int status) -> std::optional<int> {
        if (!players.script || !players.script->failed()) return std::nullopt;
        std::cerr << players.script->error() << '\n';
        return startup_->abandon(status);
    };
    if (players.script) {
        players.script->beforeFrame(engine);
        // A script that fails here ends the run before the engine advances. One that fails after
        // the frame ends it before anything is drawn, with a different status.
        if (auto failed = scriptFailed(kExitUsage)) return failed;
    }
    if (players.agent) players.agent->beforeFrame(engine);

    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 t0 = SDL_GetPerformanceCounter();
    const double c0 = times ? threadCpuSeconds() : 0.0;
    engine.frame(dt);
    const double c1 = times ? threadCpuSeconds() : 0.0;
    const Uint64 t1 = SDL_GetPerformanceCounter();
    runKeeper_->afterFrame(engine);
    if (first) reportStartup("update");
    if (players.script) {
        players.script->afterFrame(engine);
        if (auto failed = scriptFailed(kExitRunFailed)) return failed;
    }

    if (players.adjustRendering && *players.adjustRendering) {
        RenderSettings settings = renderer_->settings();
        (*players.adjustRendering)(settings);
        // Written back to the renderer, so a change made by the callback carries over to the next
        // frame's starting settings.
        renderer_->setSettings(settings);
    }
    draw(width, height);
    if (first) reportStartup("render");
    if (times) {
        const double c2 = threadCpuSeconds();
        const Uint64 t2 = SDL_GetPerformanceCounter();
        // Counter ticks divided by ticks per second give seconds: 4000 ticks at 1,000,000 per
        // second are 0.004. The render figures start where the update's end, so they include the
        // run keeper and the script's `afterFrame`.
        times->update = static_cast<double>(t1 - t0) / freq;
        times->updateCpu = c1 - c0;
        times->render = static_cast<double>(t2 - t1) / freq;
        times->renderCpu = c2 - c1;
    }
    return std::nullopt;
}

// Without additions the engine's own list is drawn directly, saving a copy. Otherwise the hooks
// add to `composed_`, so the engine's list stays as it was. Decorations go in before `extra`.
void SdlPlatform::draw(int width, int height, const std::function<void(RenderList&)>& extra) {
    const bool decorated = hooks_->decorate && hooks_->decorating && hooks_->decorating();
    if (!extra && !decorated) {
        renderer_->render(engine_->renderList(), width, height);
        return;
    }
    composed_ = engine_->renderList();  // the buffers keep their size from frame to frame
    if (decorated) hooks_->decorate(composed_);
    if (extra) extra(composed_);
    renderer_->render(composed_, width, height);
}

void SdlPlatform::updateSizes() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    // `width_` and `height_` keep SDL's raw values; only the vectors are raised to at least 1.
    windowSize_ = glm::max(Vec2(static_cast<float>(ww), static_cast<float>(wh)), Vec2(1.0f));
    drawable_ = glm::max(Vec2(static_cast<float>(width_), static_cast<float>(height_)), Vec2(1.0f));
    input_->setSizes(windowSize_, drawable_);
    // `makeParts` calls this before an engine exists, so the mapper gets its sizes early and the
    // rest waits.
    if (!engine_ || !screenFollowsWindow_) return;
    // The comparison needs the engine's old size, so it must come before `setScreenSize`. An
    // unchanged size adds nothing to the recording.
    if (recorder_ && drawable_ != engine_->screenSize()) recorder_->resized(drawable_);
    engine_->setScreenSize(drawable_);
}

void SdlPlatform::releaseInput() {
    input_->releaseAll(engine_->input());
}

void SdlPlatform::recordFocusLost() {
    if (recorder_) recorder_->focusLost();
}

// Valid only after `launch`, which creates the recorder. Without a `runStatus` hook the score is
// recorded as 0.
Replay SdlPlatform::recording() const {
    return recorder_->finish(hooks_->runStatus ? hooks_->runStatus().score : 0);
}

// The startup is finished on both paths. If the recording cannot be written, its own status is
// dropped in favour of `kExitRunFailed`.
int SdlPlatform::finish() {
    if (recorder_ && !options_->recordPath.empty()) {
        std::string why;
        if (!writeFileAtomically(options_->recordPath, encodeReplay(recording()), why)) {
            std::cerr << "duohop: --record: " << why << '\n';
            startup_->finish();
            return kExitRunFailed;
        }
    }
    return startup_->finish();
}

}  // namespace engine
