#pragma once
/// The engine context: owns the scene and every subsystem, and runs one frame in a fixed order:
///
///   answers posted from other threads → poll input → fixed physics steps (contact
///   callbacks) → start new behaviours → pointer events (each new touch to the front-most
///   layer under it: UI clicks, 3D picks, or the world with its screen side) → update active
///   behaviours in scene order → due timers → UI layout → (the driver draws)
///
/// The layout at the end of a frame is the one drawing reads and the next frame's touches are
/// hit-tested against. The draw list (platform/render/RenderList.h) is built from it and the
/// scene when first asked for after a frame, headless too; the renderer draws only that list.
///
/// The modules it ties together never reach back up to it: the scene is handed the clock and
/// the timers and carries the other services its behaviours use (Scene::service), audio a
/// time source, the main camera the screen size. This header only declares: the subsystems
/// live in the implementation, and a user includes the headers of those it touches. There is
/// one current Engine per process at a time, current from construction to destruction; only
/// the game's static classes reach the platform services through `Engine::current()`.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Types.h"

namespace engine {

class AssetReader;
class AssetStore;
class Audio;
class AudioBackend;
class Camera;
class Device;
class FrameClock;
class GamesServices;
class Input;
class MainThreadQueue;
class PhysicsWorld;
class PointerRouter;
class PrefStore;
class Random;
class RunArchive;
struct RenderList;
class Scene;
class Screen;
class Timers;
class UISystem;
class WallClock;

struct EngineConfig {
    EngineConfig();
    ~EngineConfig();
    EngineConfig(EngineConfig&&) noexcept;
    EngineConfig& operator=(EngineConfig&&) noexcept;

    uint32_t seed = 1;
    Vec2 screenSize{1080.0f, 1920.0f};
    std::string assetRoot;                           ///< empty: a store with no assets
    std::shared_ptr<const AssetReader> assetReader;  ///< null: plain files under assetRoot
    std::unique_ptr<AudioBackend> audio;             ///< null: silent
    std::unique_ptr<PrefStore> prefs;                ///< null: in memory
    std::unique_ptr<GamesServices> games;  ///< null: LocalGamesServices on the engine's wall clock
    std::unique_ptr<Device> device;        ///< null: RecordingDevice
    std::unique_ptr<RunArchive> runs;      ///< null: the runs are kept in memory
    /// Where services post their answers from other threads; null: a queue of the engine's own.
    std::shared_ptr<MainThreadQueue> mainThread;
    /// The wall clock follows the frame clock's unscaled time from kVirtualWallClockStart
    /// (repeatable runs) instead of the system's local time.
    bool virtualWallClock = false;
    /// Where a virtual wall clock starts (WallClock ticks); negative: kVirtualWallClockStart.
    int64_t virtualWallClockStart = -1;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// For the game's static classes only; behaviours use their scene's services.
    static Engine& current();
    static bool hasCurrent();

    Scene& scene();
    FrameClock& clock();
    Timers& timers();
    Random& random();
    Input& input();
    PhysicsWorld& physics();
    UISystem& ui();
    PointerRouter& pointer();
    Audio& audio();
    AssetStore& assets();
    PrefStore& prefs();
    GamesServices& games();
    /// The player's finished runs as replays (best and recent ones).
    RunArchive& runs();
    Device& device();
    WallClock& wallClock();
    Screen& screen();
    /// Drained at the start of every frame, on the thread that runs the frames.
    const std::shared_ptr<MainThreadQueue>& mainThread() const;

    Vec2 screenSize() const;
    /// Pixel size of the screen; handed on to the main camera.
    void setScreenSize(Vec2 size);
    /// The camera that draws the scene and converts touches; set by the authored scene. It is
    /// given the engine's screen size from now on.
    Camera* mainCamera() const;
    void setMainCamera(Camera* camera);

    /// Lays the UI out for the current screen size and scene (done at the end of every frame).
    void layoutUi();
    /// What the end of the last frame looks like, in drawing order: built when first asked
    /// for after a frame, so frames that nobody draws or reads do not pay for it.
    const RenderList& renderList();
    /// Builds the draw list now, from the scene as it stands and the last layout. The looks
    /// that follow the scene slowly move by the unscaled time of the frames since the last
    /// build.
    void buildRenderList();

    /// Awakes the scene and lays the UI out. Call once, after the authored scene is built.
    void launch();
    /// Runs one frame that lasted `unscaledSeconds` (see the order above); the main-thread
    /// queue is drained first, after the clock moved.
    void frame(double unscaledSeconds);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace engine
