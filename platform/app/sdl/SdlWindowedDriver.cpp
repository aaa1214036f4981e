#include "platform/app/sdl/SdlWindowedDriver.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <utility>

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/app/QualitySwitch.h"
#include "platform/app/Script.h"
#include "platform/app/Startup.h"
#include "platform/app/WindowedDriver.h"
#include "platform/app/sdl/ScreenshotWriter.h"
#include "platform/app/sdl/SdlPlatform.h"
#include "platform/app/sdl/SdlWindowedState.h"
#include "platform/app/sdl/StartupReport.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/io/PrintableText.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/sdl/SdlPrefPath.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/Services.h"
#include "platform/time/FrameClock.h"

namespace engine {

SdlWindowedDriver::SdlWindowedDriver(const Options& options, const GameHooks& hooks,
                                     WindowExtras extras)
    : options_(options), hooks_(hooks), extras_(std::move(extras)) {}

SdlWindowedDriver::~SdlWindowedDriver() = default;

int SdlWindowedDriver::run() {
    reportStartup("start");
    if (watching()) return watchReplay();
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
        for (const ScriptEvent& e : script.events) {
            if (e.verb != ScriptVerb::Replay) continue;
            std::cerr << printable(script.source) << ":" << e.line
                      << ": replay: a script's replay is played by the headless build "
                         "(--headless); the window plays one with --replay FILE\n";
            return kExitUsage;
        }
    }
    State s;
    // Fixed-frame runs start from a fresh store, as headless runs do, so they replay alike; the
    // built-in player never plays on the player's own saved progress.
    const bool ownProgress = !fixed && !options_.autoplay;
    Startup& startup = s.sdl.makeStartup(options_, hooks_);
    PrefsPlan prefs;
    prefs.whenUnset = ownProgress ? PrefsDefault::UserFile : PrefsDefault::Memory;
    if (ownProgress && options_.prefsPath.empty()) {
        // The one warning about it, with SDL's words, comes from opening the preferences.
        prefs.userFile = sdlPrefPath(prefs.userFileError);
    }
    // A preference file that cannot be used is no reason to refuse to play: warn, and the
    // save notice keeps saying so on screen.
    prefs.onUnusable = UnusablePrefs::PlayFromMemory;
    if (!startup.openPreferences(prefs, &script)) return startup.status();
    reportStartup("prefs");

    SdlWindowPlan plan;
    plan.size = options_.screenSize(Vec2(kDefaultWidth, kDefaultHeight));
    plan.fullscreen = options_.fullscreen;
    plan.vsync = extras_.vsync.value_or(!fixed);
    if (!s.sdl.open(plan)) return kExitSetup;
    RenderSettings initial;
    initial.bloom = extras_.bloom && options_.quality != "low";
    if (!s.sdl.startRenderer(initial, options_.fontPath, true)) return kExitSetup;

    DriverParts parts = s.sdl.makeParts(options_.assetsDir, AudioOpening::AfterFirstFrame);
    parts.virtualWallClock = fixed;
    if (extras_.platformParts) extras_.platformParts(parts);
    if (!s.sdl.launch(s.sdl.launchSeed(ownProgress), std::move(parts))) return startup.status();
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(s.sdl.window());
    const double hz =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0.0;
    s.quality = std::make_unique<QualitySwitch>(options_, s.engine().prefs(), !fixed, hz);
    applyQuality(s);

    if (!options_.scriptPath.empty()) {
        s.script = std::make_unique<ScriptPlayer>(
            std::move(script), options_.dt,
            [&startup](Engine&, const std::string& path, std::string& err) {
                return startup.dump(path, err);
            });
    }
    return loop(s);
}

void SdlWindowedDriver::applyQuality(State& s) const {
    GlRenderer& renderer = s.sdl.renderer();
    RenderSettings settings = renderer.settings();
    const bool low = s.quality->quality() == Quality::Low;
    settings.bloom = extras_.bloom && !low;
    settings.renderScale = low ? QualitySwitch::kLowRenderScale : 1.0f;
    renderer.setSettings(settings);
}

bool SdlWindowedDriver::fixedFrames() const {
    return extras_.fixedFrames || !options_.scriptPath.empty() ||
           !options_.screenshotPath.empty() || watching();
}

// --- lifecycle: focus, the app's background, the window's state, the GL context ---

void SdlWindowedDriver::pauseRun(State& s) const {
    if (watching()) return;  // a replay pauses where it was recorded pausing, nowhere else
    s.sdl.releaseInput();
    s.sdl.recordFocusLost();
    if (hooks_.onFocusLost) hooks_.onFocusLost();
}

// Progress reaches the disk before the OS may end the process (it need not ask). Focus comes
// and goes while a window manager starts a scripted run: fixed-frame runs ignore it, so they
// replay exactly.
void SdlWindowedDriver::lostFocus(State& s) const {
    s.engine().prefs().flush();
    if (fixedFrames() || !s.focused) return;
    s.focused = false;
    pauseRun(s);
}

// The app's own lifecycle (a phone's home button, another app in front) always counts.
void SdlWindowedDriver::enterBackground(State& s) const {
    if (s.background) return;
    s.background = true;
    pauseRun(s);
    s.engine().prefs().flush();
    s.engine().audio().setSuspended(true);
}

void SdlWindowedDriver::enterForeground(State& s) const {
    if (!s.background) return;
    s.background = false;
    // The pause screen shows; the player resumes, never the app by itself.
    s.engine().audio().setSuspended(false);
}

EventUse SdlWindowedDriver::onEvent(State& s, const SDL_Event& ev) const {
    Engine& engine = s.engine();
    switch (ev.type) {
        case SDL_QUIT:
            s.exit = s.sdl.finish();
            return EventUse::Stop;
        case SDL_APP_TERMINATING:
            engine.prefs().flush();
            s.exit = s.sdl.finish();
            return EventUse::Stop;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            enterBackground(s);
            return EventUse::Taken;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground(s);
            return EventUse::Taken;
        case SDL_APP_WILLENTERFOREGROUND:
            return EventUse::Taken;
        case SDL_APP_LOWMEMORY:
            s.sdl.renderer().releaseRebuildable();
            engine.audio().releaseUnused();
            return EventUse::Taken;
        case SDL_RENDER_DEVICE_RESET:
            // The GL context was lost and made anew (Android, with the surface): every GPU
            // resource is built again from the asset store.
            s.sdl.contextReset();
            if (s.sdl.startRenderer({}, options_.fontPath, false)) return EventUse::Taken;
            s.exit = kExitRunFailed;
            return EventUse::Stop;
        case SDL_WINDOWEVENT:
            onWindowEvent(s, ev.window.event);
            return EventUse::Taken;
        default:
            return EventUse::Input;
    }
}

void SdlWindowedDriver::onWindowEvent(State& s, uint8_t event) const {
    Audio& audio = s.engine().audio();
    switch (event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            s.sdl.updateSizes();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            lostFocus(s);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!fixedFrames()) s.minimized = true;
            lostFocus(s);
            audio.setSuspended(true);  // nothing sounds from an icon
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            audio.setSuspended(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            s.minimized = false;
            // A window shown again while the app is still in the background stays silent
            // until the app comes back.
            if (!s.background) audio.setSuspended(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            s.focused = true;
            break;
        default:
            break;
    }
}

// --- timing ---

double SdlWindowedDriver::frameSeconds(State& s, uint64_t frame) const {
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 last = std::exchange(s.last, now);
    if (fixedFrames()) return options_.dt;
    const double measured =
        static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
    s.wallElapsed += measured;
    if (frame == 0) return options_.dt;
    // Judged only while a run is played: menus and a pause say nothing of play.
    const bool playing = hooks_.runStatus && hooks_.runStatus().playing;
    if (s.quality->frame(measured, playing)) {
        applyQuality(s);
        if (s.quality->quality() == Quality::Low)
            std::cerr << "duohop: the window cannot keep up with the display; drawing at low "
                         "quality for now (high is tried again later; --quality low|high to "
                         "choose)\n";
    }
    // Whole milliseconds, the remainder owed to the next frame: what a replay records exactly.
    const double wanted = std::clamp(measured, 0.0, kMaxFrameSeconds) + s.owedSeconds;
    const double step = std::max(0.0, std::round(wanted / kLiveFrameTick)) * kLiveFrameTick;
    s.owedSeconds = wanted - step;
    return step;
}

bool SdlWindowedDriver::lastOfRun(const State& s, uint64_t frame) const {
    // A run with a script or a screenshot has a length (10 s unless given), as headless runs
    // do; live play lasts until the window closes unless a length is given.
    const bool limited = !options_.scriptPath.empty() || !options_.screenshotPath.empty() ||
                         options_.seconds || options_.frames;
    if (!limited) return false;
    if (options_.seconds && !fixedFrames()) return s.wallElapsed >= *options_.seconds;
    return frame + 1 >= options_.runFrames();
}

// --- present: the screenshot, the frame on screen, what the first frame did not need ---

std::optional<int> SdlWindowedDriver::present(State& s, uint64_t frame, bool last) const {
    const int width = s.sdl.width(), height = s.sdl.height();
    if (last && !options_.screenshotPath.empty()) {
        std::string why;
        GlRenderer& renderer = s.sdl.renderer();
        const ScreenshotRows rows = [&](int top, int count, uint8_t* out) {
            renderer.readRows(width, height, top, count, out);
        };
        if (!writeScreenshotPng(options_.screenshotPath, width, height, rows, why)) {
            std::cerr << "duohop: --screenshot: " << why << '\n';
            return s.sdl.startup().abandon(kExitRunFailed);
        }
        reportStartup("screenshot");
    }
    if (extras_.afterRender) extras_.afterRender(width, height);
    SDL_GL_SwapWindow(s.sdl.window());
    if (frame == 0) {
        reportStartup("swap");
        s.sdl.firstFrameShown();
    }
    return std::nullopt;
}

int SdlWindowedDriver::loop(State& s) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const FramePlayers players{s.script.get(), extras_.agent.get(), &extras_.adjustRendering};
    s.last = SDL_GetPerformanceCounter();
    WindowFrameTiming timing;
    for (uint64_t frame = 0;;) {
        if (!s.sdl.pollEvents([&](const SDL_Event& ev) { return onEvent(s, ev); })) return *s.exit;
        if (s.minimized || s.background) {
            // Nothing to show and nothing to hear: wait for the app to come back instead of
            // spinning. No frame runs meanwhile, so a fixed-frame run resumes where it was.
            SDL_WaitEventTimeout(nullptr, 100);
            s.last = SDL_GetPerformanceCounter();
            continue;
        }

        const double dt = frameSeconds(s, frame);
        StepTimes times;
        if (auto failed = s.sdl.step(dt, s.sdl.width(), s.sdl.height(), players, &times))
            return *failed;
        const bool last = lastOfRun(s, frame);
        const Uint64 shown = SDL_GetPerformanceCounter();
        if (auto failed = present(s, frame, last)) return *failed;

        timing.frame = frame;
        timing.gameTime = s.engine().clock().time();
        timing.update = times.update;
        timing.updateCpu = times.updateCpu;
        timing.render = times.render;
        timing.renderCpu = times.renderCpu;
        timing.present = static_cast<double>(SDL_GetPerformanceCounter() - shown) / freq;
        const RenderStats& st = s.sdl.renderer().stats();
        timing.meshes = st.meshes;
        timing.uiElements = st.uiElements;
        timing.textBuilds = st.textBuilds;
        if (extras_.onFrame && !extras_.onFrame(timing)) return s.sdl.finish();
        if (last) return s.sdl.finish();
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
