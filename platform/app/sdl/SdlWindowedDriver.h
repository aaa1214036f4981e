#pragma once
/// The windowed driver: an SDL2 window with an OpenGL ES 3.0 context (desktop GL 3.3 where
/// ES is unavailable) that plays the game in real time with sound. With a script or a
/// screenshot it runs on fixed frames of --dt instead, so it shows exactly the run the
/// headless driver plays, and it ignores focus changes then (not the app's lifecycle).
///
/// Lifecycle: losing focus, minimising or going to the background pauses a run being played
/// and flushes the preferences; minimised or in the background nothing is drawn, no frame runs
/// and nothing sounds; coming back shows the pause screen. Terminating flushes; low memory
/// drops text textures and decoded sounds not sounding; a lost GL context
/// (SDL_RENDER_DEVICE_RESET) makes the renderer anew, reading every texture again.
///
/// The opener and the frame step are SdlPlatform's, shared with the browser's driver; this
/// class adds the desktop's lifecycle, live timing, the quality governor and the screenshot.
/// `runWindowed` (WindowedDriver.h) is this class with no extras; the benchmark adds an input
/// agent and a frame callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/app/GameHooks.h"
#include "platform/app/Options.h"
#include "platform/app/Replay.h"
#include "platform/app/ReplayViewer.h"
#include "platform/app/Startup.h"
#include "platform/app/sdl/SdlPlatform.h"
#include "platform/render/gl/GlRenderer.h"

namespace engine {

/// Where one frame's time went, in seconds of wall time.
struct WindowFrameTiming {
    uint64_t frame = 0;
    double gameTime = 0.0;   ///< scaled game time after the frame
    double update = 0.0;     ///< Engine::frame: input, physics, behaviours, timers
    double updateCpu = 0.0;  ///< CPU time of the main thread in Engine::frame
    double render = 0.0;     ///< building the draw list and issuing it
    double renderCpu = 0.0;  ///< CPU time of the main thread while rendering
    double present = 0.0;    ///< swap (the GL driver finishing the frame)
    int meshes = 0;
    int uiElements = 0;
    uint64_t textBuilds = 0;  ///< text textures built so far
};

struct WindowExtras {
    /// Injects input before every frame (after the window's own events); e.g. the
    /// built-in player. Runs beside a script if both are given.
    std::unique_ptr<InputAgent> agent;
    /// Called after every presented frame; return false to close the window.
    std::function<bool(const WindowFrameTiming&)> onFrame;
    /// Called after a frame is drawn and before it is shown, with the drawable size: the
    /// default framebuffer holds the frame (tests read its pixels here).
    std::function<void(int width, int height)> afterRender;
    /// Fixed frames of --dt (as with a script or a screenshot) instead of the wall clock.
    bool fixedFrames = false;
    /// Defaults: on for live play, off for fixed-frame runs.
    std::optional<bool> vsync;
    /// Draw without bloom (comparisons; software renderers that cannot afford it).
    bool bloom = true;
    /// Called before every frame is drawn, to change how it is drawn (benchmarks).
    std::function<void(RenderSettings&)> adjustRendering;
    /// Replaces the desktop's parts with a platform's own (Android: its device and games
    /// service), once the window is open and before the engine is made.
    std::function<void(DriverParts&)> platformParts;
};

class SdlWindowedDriver {
public:
    /// Window size when --width/--height are not given: a portrait phone at half scale.
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;
    static constexpr const char* kDefaultFont = SdlPlatform::kDefaultFont;
    /// Longest frame time fed to the game in live play; a hitch beyond it is slowed down.
    static constexpr double kMaxFrameSeconds = 0.1;

    SdlWindowedDriver(const Options& options, const GameHooks& hooks, WindowExtras extras = {});
    ~SdlWindowedDriver();
    SdlWindowedDriver(const SdlWindowedDriver&) = delete;
    SdlWindowedDriver& operator=(const SdlWindowedDriver&) = delete;

    /// Makes every thread of the process share one malloc heap (with glibc; elsewhere it does
    /// nothing). Call it before any thread starts: runWindowed does.
    static void shareOneHeap();

    /// Opens the window and plays (with --replay: shows the replay); returns the exit status
    /// (kExitOk, ...).
    int run();

private:
    struct State;
    /// Frames until the window closes or the run ends: the events, then (unless away) the
    /// frame's time, the step (SdlPlatform::step), the frame shown and its report.
    int loop(State& s);
    void applyQuality(State& s) const;
    bool fixedFrames() const;

    // Lifecycle: the window's, the app's and the GL context's events.
    EventUse onEvent(State& s, const SDL_Event& ev) const;
    void onWindowEvent(State& s, uint8_t event) const;
    void pauseRun(State& s) const;
    void lostFocus(State& s) const;
    void enterBackground(State& s) const;
    void enterForeground(State& s) const;

    // Timing: the game time a frame steps (the wall clock's, bounded, or --dt), the
    // quality governor fed with it, and whether the frame ends the run.
    double frameSeconds(State& s, uint64_t frame) const;
    bool lastOfRun(const State& s, uint64_t frame) const;

    /// The screenshot, the frame on screen, then what the first frame did not need; an exit
    /// status when the screenshot could not be written.
    std::optional<int> present(State& s, uint64_t frame, bool last) const;

    // Watching a replay (--replay): its own preferences, screen and clock, its input only;
    // the window's keys drive the viewer (SdlReplayWindow.cpp).
    int watchReplay();
    int replayLoop(State& s, const Replay& replay, uint32_t frames);
    EventUse onReplayEvent(State& s, const SDL_Event& ev, ReplayViewer& viewer) const;
    bool watching() const { return !options_.replayPath.empty(); }

    const Options& options_;
    const GameHooks& hooks_;
    WindowExtras extras_;
};

}  // namespace engine
