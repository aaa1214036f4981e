#pragma once
/// The engine context: owns the scene and every subsystem, and runs one frame in a fixed order:
///
///   answers posted from other threads → poll input → fixed physics steps (contact
///   callbacks) → start new behaviours → pointer events (each new touch to the front-most
///   layer under it: UI clicks, 3D picks) → update active behaviours in scene order → due
///   timers → UI layout → (the driver draws)
///
/// The layout at the end of a frame is the one drawing reads and the next frame's touches are
/// hit-tested against; the renderer only reads the scene.
///
/// The modules it ties together never reach back up to it: the scene is handed the clock and
/// the timers, audio a time source, the main camera the screen size. There is one current
/// Engine per process at a time, current from construction to destruction; the game's static
/// classes reach the platform services through `Engine::current()`.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/Types.h"
#include "platform/engine/PointerRouter.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/Services.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Random.h"
#include "platform/time/Timers.h"
#include "platform/time/WallClock.h"
#include "platform/ui/UI.h"

namespace engine {

class Camera;

struct EngineConfig {
    uint32_t seed = 1;
    Vec2 screenSize{1080.0f, 1920.0f};
    std::string assetRoot;                           ///< empty: a store with no assets
    std::shared_ptr<const AssetReader> assetReader;  ///< null: plain files under assetRoot
    std::unique_ptr<AudioBackend> audio;             ///< null: silent
    std::unique_ptr<PrefStore> prefs;                ///< null: in memory
    std::unique_ptr<GamesServices> games;            ///< null: LocalGamesServices
    std::unique_ptr<Device> device;                  ///< null: RecordingDevice
    /// Where services post their answers from other threads; null: a queue of the engine's own.
    std::shared_ptr<MainThreadQueue> mainThread;
    /// The wall clock follows the frame clock's unscaled time from kVirtualWallClockStart
    /// (repeatable runs) instead of the system's local time.
    bool virtualWallClock = false;
};

/// Where a virtual wall clock starts: 2026-01-01 12:00:00 local time.
inline const int64_t kVirtualWallClockStart = WallClock::ticksOf(2026, 1, 1, 12);

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool hasCurrent();

    Scene& scene() { return *scene_; }
    FrameClock& clock() { return clock_; }
    Timers& timers() { return timers_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    PhysicsWorld& physics() { return physics_; }
    UISystem& ui() { return ui_; }
    Audio& audio() { return audio_; }
    AssetStore& assets() { return assets_; }
    PrefStore& prefs() { return *prefs_; }
    GamesServices& games() { return *games_; }
    Device& device() { return *device_; }
    WallClock& wallClock() { return wallClock_; }
    /// Drained at the start of every frame, on the thread that runs the frames.
    const std::shared_ptr<MainThreadQueue>& mainThread() const { return mainThread_; }

    Vec2 screenSize() const { return screenSize_; }
    /// Pixel size of the screen; handed on to the main camera.
    void setScreenSize(Vec2 size);
    /// The camera that draws the scene and converts touches; set by the authored scene. It is
    /// given the engine's screen size from now on.
    Camera* mainCamera() const { return mainCamera_; }
    void setMainCamera(Camera* camera);

    /// Whether this frame's first touch went to a layer (a UI element or a 3D layer) rather
    /// than to the world behind them.
    bool pointerOverLayer() const { return router_.pointerOverLayer(); }
    /// Lays the UI out for the current screen size and scene (done at the end of every frame).
    void layoutUi();

    /// Awakes the scene and lays the UI out. Call once, after the authored scene is built.
    void launch();
    /// Runs one frame that lasted `unscaledSeconds` (see the order above); the main-thread
    /// queue is drained first, after the clock moved.
    void frame(double unscaledSeconds);

private:
    // The scene is torn down first, explicitly, while this engine is still current, so
    // components can reach the subsystems from their destructors.
    FrameClock clock_;
    Timers timers_;
    Random random_;
    Input input_;
    AssetStore assets_;
    Audio audio_;
    std::unique_ptr<PrefStore> prefs_;
    std::shared_ptr<MainThreadQueue> mainThread_;  // before the services that post to it
    std::unique_ptr<GamesServices> games_;
    std::unique_ptr<Device> device_;
    WallClock wallClock_;
    PhysicsWorld physics_;
    UISystem ui_;
    PointerRouter router_;
    Vec2 screenSize_;
    Camera* mainCamera_ = nullptr;
    std::unique_ptr<Scene> scene_;
};

}  // namespace engine
