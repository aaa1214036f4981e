#pragma once
/// What the desktop window and the browser page do with SDL alike. The opener: SDL's hints and
/// start, the window (the page's canvas) with its GL context, the renderer, and the parts the
/// engine is made with. The frame step: the events' input, then the players' (a script, the
/// built-in player), the engine's frame, the draw. Each driver keeps what is its own: which
/// lifecycle events it heeds, how it times frames, how a frame is shown.
///
/// Owns, torn down in this order: the start-up (the scene goes first), the renderer (its
/// textures), the GL context, the window, SDL. One thread: the game's. The header names SDL's
/// types only, so the drivers' headers can include it without SDL's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/GameHooks.h"
#include "platform/app/Options.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/app/RunKeeper.h"
#include "platform/app/Startup.h"
#include "platform/render/RenderList.h"
#include "platform/render/gl/GlRenderer.h"

struct SDL_Window;
union SDL_Event;
typedef void* SDL_GLContext;  // as SDL_video.h has it

namespace engine {

class DeferredAudioBackend;
class ScriptPlayer;
class SdlDevice;
class SdlInputMapper;

/// How the window opens.
struct SdlWindowPlan {
    Vec2 size{540.0f, 960.0f};
    bool fullscreen = false;
    /// Centred on the screen; the page places its canvas itself.
    bool centered = true;
    /// Desktop GL 3.3 where OpenGL ES 3.0 cannot be had; a browser has WebGL 2 or nothing.
    bool desktopGlFallback = true;
    /// Unset: the driver's default (a browser paces frames itself).
    std::optional<bool> vsync;
    /// For the messages: what the window is ("a window", "the canvas") and its context
    /// ("an OpenGL ES 3.0", "a WebGL 2").
    const char* surface = "a window";
    const char* context = "an OpenGL ES 3.0";
};

/// When the sound device opens.
enum class AudioOpening {
    AfterFirstFrame,  ///< on a thread of its own, started by firstFrameShown (the desktop)
    Now,              ///< before the engine is made (the browser has no threads)
};

/// Who plays beside the events; either may be null.
struct FramePlayers {
    ScriptPlayer* script = nullptr;
    InputAgent* agent = nullptr;
    /// Changes how the frame is drawn (benchmarks); may be empty.
    const std::function<void(RenderSettings&)>* adjustRendering = nullptr;
};

/// Where one step's time went, in seconds: wall time and the main thread's CPU time.
struct StepTimes {
    double update = 0.0, updateCpu = 0.0;  ///< Engine::frame
    double render = 0.0, renderCpu = 0.0;  ///< building the draw list, issuing it
};

/// What a driver did with an event it was shown.
enum class EventUse {
    Input,  ///< not the driver's: the input mapper gets it
    Taken,
    Stop,  ///< the driver stops here (it is closing): the rest stays queued
};

class SdlPlatform {
public:
    static constexpr const char* kDefaultFont =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    SdlPlatform();
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    /// The start-up, made first: preferences open before any window does.
    Startup& makeStartup(const Options& options, const GameHooks& hooks);
    /// SDL's hints and start, the window and its GL context; false with the reason on stderr.
    bool open(const SdlWindowPlan& plan);
    /// Makes the renderer in the current GL context, anew after a lost context (drawing as the
    /// last one did; `initial` the first time). It reads the font at `fontPath` (empty: the
    /// default) through a reader of its own; sprites come decoded from the store's bytes.
    /// False with the reason on stderr.
    bool startRenderer(const RenderSettings& initial, const std::string& fontPath, bool first);
    /// The asset reader (one for the store, the sound and the renderer: on Android it reads the
    /// APK), the device on this window, the sound device, the screen's size.
    DriverParts makeParts(const std::string& assetsDir, AudioOpening audio);
    /// Makes the engine from `parts`, which the platform may have changed since makeParts;
    /// false: the start-up's status says why.
    bool launch(uint64_t seed, DriverParts parts);
    /// The seed a session launches with: a live one (`live`: the player's own play on the
    /// wall clock's frames) without --seed plays the seed of the UTC day it starts in, so its
    /// daily run is the day's; anything else --seed.
    uint32_t launchSeed(bool live) const;
    /// What the first frame did not need, once it is shown: the motor, the sound device.
    void firstFrameShown();

    /// Feeds SDL's queued events: each to `lifecycle` first (the driver's window, app and GL
    /// context events), and what it leaves to the input mapper. False when it said stop.
    bool pollEvents(const std::function<EventUse(const SDL_Event&)>& lifecycle);
    /// One frame after the events: the players' input, the engine's frame of `dt` seconds, the
    /// draw at `width` × `height` pixels. An exit status when the script failed (the run is
    /// abandoned, the reason on stderr); `times` gets where the time went.
    std::optional<int> step(double dt, int width, int height, const FramePlayers& players,
                            StepTimes* times = nullptr);
    /// Draws the engine's last frame at `width` × `height` pixels. The game's decorations (the
    /// ghost) and `extra` (may be empty; a replay's label) are added to a copy of its list.
    void draw(int width, int height, const std::function<void(RenderList&)>& extra = {});
    /// From now on the engine's screen keeps its size whatever the window's (a replay sets
    /// it, as it was recorded).
    void keepScreenSize() { screenFollowsWindow_ = false; }

    /// Reads the window's sizes again (after a resize) and hands them on.
    void updateSizes();
    /// Lifts every touch still down (focus lost: none stays stuck).
    void releaseInput();
    /// The driver paused the run for a lost focus: the recording notes it for the next frame.
    void recordFocusLost();
    /// The replay of what has been played since launch (every live frame is recorded), with
    /// the score reached; written to --record's file by `finish`.
    Replay recording() const;
    /// Ends the run: the --record file, then the start-up's finish (dump, last save).
    int finish();

    SDL_Window* window() const { return window_; }
    /// The GL context was made anew by SDL (a lost one, on Android).
    void contextReset();
    GlRenderer& renderer() { return *renderer_; }
    Startup& startup() { return *startup_; }
    Engine& engine() { return *engine_; }
    /// Drawable pixels, as last read.
    int width() const { return width_; }
    int height() const { return height_; }
    /// Window coordinates and drawable pixels, at least 1 × 1.
    Vec2 windowSize() const { return windowSize_; }
    Vec2 drawableSize() const { return drawable_; }
    /// Steps run so far.
    uint64_t steps() const { return steps_; }

private:
    bool openWindow(const SdlWindowPlan& plan, bool es);
    /// The reader of the asset folder, made on first use and kept.
    const std::shared_ptr<const AssetReader>& assets(const std::string& assetsDir);

    std::unique_ptr<Startup> startup_;
    std::unique_ptr<GlRenderer> renderer_;
    std::shared_ptr<const AssetReader> assets_, fonts_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlInit_ = false;
    bool desktopGl_ = false;
    Engine* engine_ = nullptr;               // the start-up's, once launched
    SdlDevice* device_ = nullptr;            // the engine's, unless the platform brought its own
    DeferredAudioBackend* audio_ = nullptr;  // likewise; null when opened at once
    std::unique_ptr<SdlInputMapper> input_;
    const Options* options_ = nullptr;
    const GameHooks* hooks_ = nullptr;
    std::unique_ptr<ReplayRecorder> recorder_;  // from launch on
    std::unique_ptr<RunKeeper> runKeeper_;      // keeps and sends the recorder's finished runs
    RenderList composed_;                       // the engine's list and what `draw` added to it
    bool screenFollowsWindow_ = true;
    int width_ = 0, height_ = 0;
    Vec2 windowSize_{1.0f}, drawable_{1.0f};
    uint64_t steps_ = 0;
};

}  // namespace engine
