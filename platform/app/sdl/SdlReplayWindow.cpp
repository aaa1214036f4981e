// Watching a replay in the window: the replay's frames at its real speed (or 2× / 4×, or
// paused), drawn as they come, with a small label saying so. The run is the recorded one, frame
// for frame: the window's input never reaches the game, its focus and the app's background do
// not pause it, and its size is the replay's.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "platform/app/Replay.h"
#include "platform/app/ReplayDump.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/app/ReplayViewer.h"
#include "platform/app/sdl/SdlWindowedDriver.h"
#include "platform/app/sdl/SdlWindowedState.h"
#include "platform/app/sdl/StartupReport.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/io/PrintableText.h"
#include "platform/prefs/PrefStore.h"
#include "platform/services/Services.h"
#include "platform/time/FrameClock.h"

namespace engine {

namespace {

/// How long the last frame stays on screen, saying "END", before the window closes.
constexpr double kEndHoldSeconds = 1.5;

/// The window for a replay's screen: its size, made smaller to fit the default window (a
/// headless recording's 1080 × 1920 shows at 540 × 960), never larger.
Vec2 windowFor(Vec2 screen) {
    const bool landscape = screen.x > screen.y;
    const Vec2 box =
        landscape ? Vec2(SdlWindowedDriver::kDefaultHeight, SdlWindowedDriver::kDefaultWidth)
                  : Vec2(SdlWindowedDriver::kDefaultWidth, SdlWindowedDriver::kDefaultHeight);
    const float scale = std::min({1.0f, box.x / screen.x, box.y / screen.y});
    return glm::max(glm::round(screen * scale), Vec2(1.0f));
}

/// The UI was laid out on the replay's screen; the window may have other pixels.
void fitUi(RenderList& list, Vec2 screen, int width, int height) {
    const float sx = static_cast<float>(width) / screen.x,
                sy = static_cast<float>(height) / screen.y;
    if (sx == 1.0f && sy == 1.0f) return;
    for (UiItem& u : list.uiItems) {
        u.rect = Rect{u.rect.x * sx, u.rect.y * sy, u.rect.width * sx, u.rect.height * sy};
        u.cornerRadius *= std::min(sx, sy);
        u.pixelSize =
            std::max(1, static_cast<int>(std::lround(static_cast<float>(u.pixelSize) * sy)));
    }
}

}  // namespace

int SdlWindowedDriver::watchReplay() {
    // Everything about the file before a window opens: a bad replay flashes nothing.
    ReplayReadResult loaded = loadReplay(options_.replayPath);
    if (!loaded.ok) {
        std::cerr << "duohop: --replay " << loaded.error << '\n';
        return kExitUsage;
    }
    const Replay& replay = loaded.replay;
    if (std::string why = replayMismatch(replay, hooks_); !why.empty()) {
        std::cerr << "duohop: --replay " << printable(options_.replayPath) << ": " << why << '\n';
        return kExitUsage;
    }
    uint32_t frames = replay.frameCount();
    if (options_.frames) {
        if (*options_.frames > frames) {
            std::cerr << "duohop: --frames " << *options_.frames << " goes past the replay's end ("
                      << frames << " frames)\n";
            return kExitUsage;
        }
        frames = static_cast<uint32_t>(*options_.frames);
    }

    State s;
    Startup& startup = s.sdl.makeStartup(options_, hooks_);
    // The replay's own preferences, in memory unless --prefs names a file: watching a run never
    // touches the player's progress.
    if (!startup.openPreferences()) return startup.status();
    reportStartup("prefs");
    SdlWindowPlan plan;
    plan.size = options_.screenSize(windowFor(replay.screenSize));
    plan.fullscreen = options_.fullscreen;
    plan.vsync = extras_.vsync.value_or(true);
    if (!s.sdl.open(plan)) return kExitSetup;
    RenderSettings initial;
    initial.bloom = extras_.bloom && options_.quality != "low";
    if (!initial.bloom) initial.renderScale = QualitySwitch::kLowRenderScale;
    if (!s.sdl.startRenderer(initial, options_.fontPath, true)) return kExitSetup;

    DriverParts parts = s.sdl.makeParts(options_.assetsDir, AudioOpening::AfterFirstFrame);
    parts.screenSize = replay.screenSize;
    parts.virtualWallClock = true;
    parts.virtualWallClockStart = replay.wallClockStart;
    parts.startPreferences = replay.prefs;
    if (extras_.platformParts) extras_.platformParts(parts);
    s.sdl.keepScreenSize();
    if (!s.sdl.launch(replay.seed, std::move(parts))) return startup.status();
    // Dumps name the replay and how far it has played.
    Engine& engine = s.engine();
    startup.setDumpExtras([this, &replay, &engine](nlohmann::ordered_json& out) {
        dumpReplay({nullptr,
                    {},
                    &replay,
                    options_.replayPath,
                    static_cast<uint32_t>(engine.clock().frameCount())},
                   out);
    });
    return replayLoop(s, replay, frames);
}

EventUse SdlWindowedDriver::onReplayEvent(State& s, const SDL_Event& ev,
                                          ReplayViewer& viewer) const {
    switch (ev.type) {
        case SDL_KEYDOWN:
            if (ev.key.repeat) return EventUse::Taken;
            switch (ev.key.keysym.sym) {
                case SDLK_SPACE:
                case SDLK_p:
                case SDLK_PAUSE:
                    viewer.command(ViewerCommand::TogglePause);
                    break;
                case SDLK_1:
                case SDLK_KP_1:
                    viewer.command(ViewerCommand::Speed1);
                    break;
                case SDLK_2:
                case SDLK_KP_2:
                    viewer.command(ViewerCommand::Speed2);
                    break;
                case SDLK_4:
                case SDLK_KP_4:
                    viewer.command(ViewerCommand::Speed4);
                    break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    s.exit = s.sdl.finish();
                    return EventUse::Stop;
                default:
                    break;
            }
            return EventUse::Taken;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_LOWMEMORY:
        case SDL_RENDER_DEVICE_RESET:
        case SDL_WINDOWEVENT:
            return onEvent(s, ev);
        default:
            // The game hears only the replay: touches, clicks and other keys go nowhere.
            return EventUse::Taken;
    }
}

int SdlWindowedDriver::replayLoop(State& s, const Replay& replay, uint32_t frames) {
    Engine& engine = s.engine();
    ReplayPlayer player(replay);
    ReplayViewer viewer(replay, frames);
    Text label;
    label.align = TextAlign::Left;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double heldFor = 0.0;
    Vec2 asked = engine.screenSize();
    s.last = SDL_GetPerformanceCounter();
    for (uint64_t shown = 0;; ++shown) {
        if (!s.sdl.pollEvents([&](const SDL_Event& ev) { return onReplayEvent(s, ev, viewer); }))
            return *s.exit;
        if (s.background) {
            SDL_WaitEventTimeout(nullptr, 100);
            s.last = SDL_GetPerformanceCounter();
            continue;
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const double wall = static_cast<double>(now - std::exchange(s.last, now)) / freq;
        const bool wasDone = viewer.done();
        // The first frame shown is the replay's first frame, not the scene before it.
        const double first = frames ? replay.frameSeconds(0) : 0.0;
        const DueFrames due = viewer.advance(shown == 0 ? first : wall);
        for (uint32_t k = due.first; k < due.first + due.count; ++k) {
            player.beforeFrame(engine, hooks_.onFocusLost);
            engine.frame(player.step(k));
        }
        // A resize the replay holds: the window takes the screen's new shape.
        if (const Vec2 screen = engine.screenSize(); screen != asked) {
            asked = screen;
            const Vec2 size = windowFor(screen);
            SDL_SetWindowSize(s.sdl.window(), static_cast<int>(size.x), static_cast<int>(size.y));
        }
        if (std::string text = viewer.label(); text != label.text()) label.setText(std::move(text));
        const int width = s.sdl.width(), height = s.sdl.height();
        s.sdl.draw(width, height, [&](RenderList& list) {
            fitUi(list, engine.screenSize(), width, height);
            appendViewerLabel(list, label, width, height);
        });
        const bool done = viewer.done();
        const bool screenshot = done && !options_.screenshotPath.empty();
        if (auto failed = present(s, shown, screenshot)) return *failed;
        if (!done) continue;
        if (wasDone) heldFor += wall;
        if (!screenshot && heldFor < kEndHoldSeconds) continue;
        const int status = s.sdl.finish();
        const int score = hooks_.runStatus ? hooks_.runStatus().score : 0;
        if (frames == replay.frameCount() && score != replay.score) {
            std::cerr << "duohop: --replay " << printable(options_.replayPath)
                      << ": the replay reached " << score << " points but was recorded with "
                      << replay.score << '\n';
            return kExitRunFailed;
        }
        return status;
    }
}

}  // namespace engine
