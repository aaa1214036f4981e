#include "platform/app/sdl/SdlWindowedDriver.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/app/QualitySwitch.h"
#include "platform/app/Script.h"
#include "platform/app/Startup.h"
#include "platform/app/WindowedDriver.h"
#include "platform/app/sdl/ScreenshotWriter.h"
#include "platform/app/sdl/SdlInputMapper.h"
#include "platform/app/sdl/StartupReport.h"
#include "platform/assets/AssetStore.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "platform/audio/Audio.h"
#include "platform/audio/DeferredAudioBackend.h"
#include "platform/audio/sdl/SdlAudioBackend.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/io/XdgFolders.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/sdl/SdlPrefPath.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/sdl/SdlDevice.h"
#include "platform/time/FrameClock.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

/// Low quality: no bloom, the 3D scene at 70 % of the screen's resolution (about half the
/// pixels); the UI stays sharp.
constexpr float kLowRenderScale = 0.7f;

/// Where the renderer keeps its linked programs between launches.
std::string programFolder() {
#if defined(__ANDROID__)
    const char* internal = SDL_AndroidGetInternalStoragePath();
    return internal ? std::string(internal) + "/programs" : std::string();
#elif defined(__EMSCRIPTEN__)
    return {};  // WebGL keeps no program binaries
#else
    const std::string folder = defaultCacheFolder();
    return folder.empty() ? folder : folder + "/programs";
#endif
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

struct SdlWindowedDriver::State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool desktopGl = false;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<QualitySwitch> quality;
    Engine* engine = nullptr;               // the start-up's, once launched
    SdlDevice* device = nullptr;            // the engine's, unless the platform brought its own
    DeferredAudioBackend* audio = nullptr;  // likewise
    std::unique_ptr<ScriptPlayer> script;
    SdlInputMapper input;
    int width = 0, height = 0;  // drawable pixels
    bool sdlInit = false;
    bool background = false;  // the app is behind others: nothing drawn, nothing heard

    ~State() {
        script.reset();
        // The opener thread starts SDL's audio: no other subsystem starts or stops meanwhile.
        if (audio) audio->waitForOpening();
        startup.reset();  // the scene goes before the renderer's textures and the context
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (sdlInit) SDL_Quit();
    }

    void updateSizes() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &width, &height);
        input.setSizes(Vec2(static_cast<float>(ww), static_cast<float>(wh)),
                       Vec2(static_cast<float>(width), static_cast<float>(height)));
        if (engine)
            engine->setScreenSize(Vec2(static_cast<float>(width), static_cast<float>(height)));
    }
};

SdlWindowedDriver::SdlWindowedDriver(const Options& options, const GameHooks& hooks,
                                     WindowExtras extras)
    : options_(options), hooks_(hooks), extras_(std::move(extras)) {}

SdlWindowedDriver::~SdlWindowedDriver() = default;

int SdlWindowedDriver::run() {
    reportStartup("start");
    const bool fixed = fixedFrames();

    // Everything that can be checked without a window first: a bad script or folder should
    // not flash a window open.
    Script script;
    if (!options_.scriptPath.empty()) {
        ScriptParseResult parsed = loadScript(options_.scriptPath);
        if (!parsed.ok) {
            std::cerr << parsed.message() << '\n';
            return kExitUsage;
        }
        script = std::move(parsed.script);
    }
    State s;
    // Fixed-frame runs start from a fresh store, as headless runs do, so they replay alike; the
    // built-in player never plays on the player's own saved progress.
    const bool ownProgress = !fixed && !options_.autoplay;
    s.startup = std::make_unique<Startup>(options_, hooks_, std::cerr);
    PrefsPlan prefs;
    prefs.whenUnset = ownProgress ? PrefsDefault::UserFile : PrefsDefault::Memory;
    if (ownProgress && options_.prefsPath.empty()) {
        std::string why;  // the one warning about it comes from opening the preferences
        prefs.userFile = sdlPrefPath(why);
    }
    // A preference file that cannot be used is no reason to refuse to play: warn, and the
    // save notice keeps saying so on screen.
    prefs.onUnusable = UnusablePrefs::PlayFromMemory;
    if (!s.startup->openPreferences(prefs, &script)) return s.startup->status();
    reportStartup("prefs");

    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // A portrait game: without the hint SDL lets a resizable window rotate on phones.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    // On an X server without Wayland (Xvfb), skip the Wayland probe and its stderr noise.
    if (!SDL_getenv("SDL_VIDEODRIVER") && SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::cerr << "duohop: cannot open a window: " << SDL_GetError() << '\n';
        return kExitSetup;
    }
    s.sdlInit = true;
    reportStartup("sdl");

    const Vec2 size = options_.screenSize(Vec2(kDefaultWidth, kDefaultHeight));
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto openWindow = [&](bool es) {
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
        s.window = SDL_CreateWindow("Duo Hop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    static_cast<int>(size.x), static_cast<int>(size.y), flags);
        if (!s.window) return false;
        s.context = SDL_GL_CreateContext(s.window);
        if (s.context) return true;
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        return false;
    };
    if (!openWindow(true)) {
        const std::string esError = SDL_GetError();
        if (!openWindow(false)) {
            std::cerr << "duohop: cannot create an OpenGL ES 3.0 context (" << esError
                      << ") nor a desktop GL 3.3 one (" << SDL_GetError() << ")\n";
            return kExitSetup;
        }
        s.desktopGl = true;
    }
    const bool vsync = extras_.vsync.value_or(!fixed);
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    reportStartup("window");

    if (!startRenderer(s, true)) return kExitSetup;
    reportStartup("renderer");

    DriverParts parts;
    // One reader for the store, the sound and the renderer: on Android it reads the APK.
    auto assets = std::make_shared<const SdlAssetReader>(options_.assetsDir);
    parts.assetReader = assets;
    auto device = std::make_unique<SdlDevice>(s.window);
    s.device = device.get();
    parts.device = std::move(device);
    parts.virtualWallClock = fixed;
    // The sound device opens after the first frame is shown, on a thread of its own: what the
    // game plays before then is kept and heard once it is open.
    auto audio = std::make_unique<DeferredAudioBackend>(
        [assets]() -> std::unique_ptr<AudioBackend> {
            std::string error;
            auto opened = SdlAudioBackend::open(assets, error);
            if (!opened) std::cerr << "duohop: warning: " + error + "; playing without sound\n";
            return opened;
        },
        [](bool) { reportStartup("audio"); });
    s.audio = audio.get();
    parts.audio = std::move(audio);
    s.updateSizes();
    parts.screenSize = Vec2(static_cast<float>(s.width), static_cast<float>(s.height));
    if (extras_.platformParts) extras_.platformParts(parts);
    if (parts.device.get() != s.device) s.device = nullptr;  // the platform brought its own
    if (parts.audio.get() != s.audio) s.audio = nullptr;
    if (!s.startup->launch(options_.seed, std::move(parts))) return s.startup->status();
    s.engine = &s.startup->engine();
    reportStartup("scene");
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(s.window);
    const double hz =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0.0;
    s.quality = std::make_unique<QualitySwitch>(options_, s.engine->prefs(), !fixed, hz);
    applyQuality(s);

    if (!options_.scriptPath.empty()) {
        Startup& startup = *s.startup;
        s.script = std::make_unique<ScriptPlayer>(
            std::move(script), options_.dt,
            [&startup](Engine&, const std::string& path, std::string& err) {
                return startup.dump(path, err);
            });
    }
    return loop(s);
}

void SdlWindowedDriver::applyQuality(State& s) const {
    RenderSettings settings = s.renderer->settings();
    const bool low = s.quality->quality() == Quality::Low;
    settings.bloom = extras_.bloom && !low;
    settings.renderScale = low ? kLowRenderScale : 1.0f;
    s.renderer->setSettings(settings);
}

bool SdlWindowedDriver::startRenderer(State& s, bool first) const {
    // A renderer left from a lost context goes first (its GL names mean nothing in the new
    // context, where deleting unknown names does nothing); the new one draws as it did.
    RendererOptions ro;
    if (s.renderer)
        ro.settings = s.renderer->settings();
    else
        ro.settings.bloom = extras_.bloom && options_.quality != "low";
    s.renderer.reset();
    ro.fontFile = options_.fontPath.empty() ? kDefaultFont : options_.fontPath;
    ro.desktopGl = s.desktopGl;
    ro.programFolder = programFolder();
    s.renderer = std::make_unique<GlRenderer>();
    std::string error;
    if (!s.renderer->init(ro, error)) {
        std::cerr << "duohop: the renderer cannot start" << (first ? "" : " again") << ": " << error
                  << '\n';
        return false;
    }
    if (first && !s.renderer->warning().empty())
        std::cerr << "duohop: warning: " << s.renderer->warning() << '\n';
    return true;
}

bool SdlWindowedDriver::fixedFrames() const {
    return extras_.fixedFrames || !options_.scriptPath.empty() || !options_.screenshotPath.empty();
}

int SdlWindowedDriver::loop(State& s) {
    const bool fixed = fixedFrames();
    // A run with a script or a screenshot has a length (10 s unless given), as headless runs do;
    // live play lasts until the window closes unless a length is given.
    const bool limited = !options_.scriptPath.empty() || !options_.screenshotPath.empty() ||
                         options_.seconds || options_.frames;
    const uint64_t lastFrame = options_.runFrames();
    Engine& engine = *s.engine;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double wallElapsed = 0.0;
    bool focused = true, minimized = false;
    WindowFrameTiming timing;

    auto finish = [&] { return s.startup->finish(); };
    // Progress reaches the disk before the OS may end the process (it need not ask).
    auto flushPreferences = [&] { engine.prefs().flush(); };
    auto pauseRun = [&] {
        s.input.releaseAll(engine.input());
        if (hooks_.onFocusLost) hooks_.onFocusLost();
    };
    // Focus comes and goes while a window manager starts a scripted run: fixed-frame runs
    // ignore it, so they replay exactly.
    auto lostFocus = [&] {
        flushPreferences();
        if (fixed || !focused) return;
        focused = false;
        pauseRun();
    };
    // The app's own lifecycle (a phone's home button, another app in front) always counts.
    auto enterBackground = [&] {
        if (s.background) return;
        s.background = true;
        pauseRun();
        flushPreferences();
        engine.audio().setSuspended(true);
    };
    auto enterForeground = [&] {
        if (!s.background) return;
        s.background = false;
        // The pause screen shows; the player resumes, never the app by itself.
        engine.audio().setSuspended(false);
    };

    for (uint64_t frame = 0;;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT:
                    return finish();
                case SDL_APP_TERMINATING:
                    flushPreferences();
                    return finish();
                case SDL_APP_WILLENTERBACKGROUND:
                case SDL_APP_DIDENTERBACKGROUND:
                    enterBackground();
                    continue;
                case SDL_APP_DIDENTERFOREGROUND:
                    enterForeground();
                    continue;
                case SDL_APP_WILLENTERFOREGROUND:
                    continue;
                case SDL_APP_LOWMEMORY:
                    s.renderer->releaseRebuildable();
                    engine.audio().releaseUnused();
                    continue;
                case SDL_RENDER_DEVICE_RESET:
                    // The GL context was lost and made anew (Android, with the surface): every
                    // GPU resource is built again from the asset store.
                    s.context = SDL_GL_GetCurrentContext();
                    if (!startRenderer(s, false)) return kExitRunFailed;
                    continue;
                default:
                    break;
            }
            if (ev.type == SDL_WINDOWEVENT) {
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        s.updateSizes();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        lostFocus();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!fixed) minimized = true;
                        lostFocus();
                        engine.audio().setSuspended(true);  // nothing sounds from an icon
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        engine.audio().setSuspended(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimized = false;
                        // A window shown again while the app is still in the background
                        // stays silent until the app comes back.
                        if (!s.background) engine.audio().setSuspended(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused = true;
                        break;
                    default:
                        break;
                }
                continue;
            }
            s.input.handle(ev, engine.input());
        }
        if (minimized || s.background) {
            // Nothing to show and nothing to hear: wait for the app to come back instead of
            // spinning. No frame runs meanwhile, so a fixed-frame run resumes where it was.
            SDL_WaitEventTimeout(nullptr, 100);
            last = SDL_GetPerformanceCounter();
            continue;
        }

        double dt = options_.dt;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (!fixed) {
            const double measured = static_cast<double>(now - last) / freq;
            wallElapsed += measured;
            dt = frame == 0 ? options_.dt : std::clamp(measured, 0.0, kMaxFrameSeconds);
            if (frame > 0 && s.quality->frame(measured)) {
                applyQuality(s);
                std::cerr << "duohop: the window cannot keep up with the display; drawing at low "
                             "quality from now on (--quality high to force)\n";
            }
        }
        last = now;

        if (s.script) {
            s.script->beforeFrame(engine);
            if (s.script->failed()) {
                std::cerr << s.script->error() << '\n';
                return s.startup->abandon(kExitUsage);
            }
        }
        if (extras_.agent) extras_.agent->beforeFrame(engine);

        const Uint64 t0 = SDL_GetPerformanceCounter();
        const double c0 = threadCpuSeconds();
        engine.frame(dt);
        const double c1 = threadCpuSeconds();
        const Uint64 t1 = SDL_GetPerformanceCounter();
        if (frame == 0) reportStartup("update");
        if (s.script) {
            s.script->afterFrame(engine);
            if (s.script->failed()) {
                std::cerr << s.script->error() << '\n';
                return s.startup->abandon(kExitRunFailed);
            }
        }

        if (extras_.adjustRendering) {
            RenderSettings settings = s.renderer->settings();
            extras_.adjustRendering(settings);
            s.renderer->setSettings(settings);
        }
        s.renderer->render({engine.scene(), engine.ui(), engine.assets(), engine.mainCamera()},
                           s.width, s.height);
        const double c2 = threadCpuSeconds();
        const Uint64 t2 = SDL_GetPerformanceCounter();
        if (frame == 0) reportStartup("render");

        const bool lastOfRun =
            limited && (options_.seconds && !fixed ? wallElapsed >= *options_.seconds
                                                   : frame + 1 >= lastFrame);
        if (lastOfRun && !options_.screenshotPath.empty()) {
            std::string why;
            const ScreenshotRows rows = [&s](int top, int count, uint8_t* out) {
                s.renderer->readRows(s.width, s.height, top, count, out);
            };
            if (!writeScreenshotPng(options_.screenshotPath, s.width, s.height, rows, why)) {
                std::cerr << "duohop: --screenshot: " << why << '\n';
                return s.startup->abandon(kExitRunFailed);
            }
            reportStartup("screenshot");
        }
        if (extras_.afterRender) extras_.afterRender(s.width, s.height);
        SDL_GL_SwapWindow(s.window);
        if (frame == 0) {
            reportStartup("swap");
            // What the first frame did not need, one after the other: SDL's subsystems are
            // started from one thread at a time.
            if (s.device) s.device->findMotor();
            if (s.audio) s.audio->startOpening();
        }
        const Uint64 t3 = SDL_GetPerformanceCounter();

        timing.frame = frame;
        timing.gameTime = engine.clock().time();
        timing.update = static_cast<double>(t1 - t0) / freq;
        timing.updateCpu = c1 - c0;
        timing.render = static_cast<double>(t2 - t1) / freq;
        timing.renderCpu = c2 - c1;
        timing.present = static_cast<double>(t3 - t2) / freq;
        const RenderStats& st = s.renderer->stats();
        timing.meshes = st.meshes;
        timing.uiElements = st.uiElements;
        timing.textBuilds = st.textBuilds;
        if (extras_.onFrame && !extras_.onFrame(timing)) return finish();
        if (lastOfRun) return finish();
        ++frame;
    }
}

void SdlWindowedDriver::shareOneHeap() {
#if defined(__GLIBC__)
    // glibc gives each thread that allocates a heap of its own, which keeps what was freed in
    // it. The window's threads (the sprite decoder, audio, the software rasteriser's) allocate
    // little, so sharing costs nothing measurable, and the peak RSS is 2-4 MB lower.
    mallopt(M_ARENA_MAX, 1);
#endif
}

int runWindowed(const Options& options, const GameHooks& hooks) {
    SdlWindowedDriver::shareOneHeap();
    WindowExtras extras;
    if (options.autoplay && hooks.makeAutoPlayer)
        extras.agent = hooks.makeAutoPlayer(options.autoplayMode, options.seed);
    return SdlWindowedDriver(options, hooks, std::move(extras)).run();
}

}  // namespace engine
