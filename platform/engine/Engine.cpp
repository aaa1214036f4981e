/*
 * Builds the engine's services, with defaults where the config gives none, and runs them in a
 * fixed order each frame. One engine at a time registers itself as current until it is destroyed.
 * Launch wakes the scene and lays out the UI; after that, each call of frame() moves time, input,
 * physics, behaviours and timers on by one step.
 */
#include "platform/engine/Engine.h"

#include <cmath>
#include <stdexcept>

#include "platform/render/Camera.h"
#include "platform/services/local/LocalGamesServices.h"

namespace engine {

namespace {
Engine* g_current = nullptr;  // the one current engine context
}

Engine::Engine(EngineConfig config)
    : random_(config.seed),
      assets_(config.assetReader ? AssetStore(std::move(config.assetReader))
                                 : AssetStore(config.assetRoot)),
      audio_(config.audio ? std::move(config.audio) : std::make_unique<NullAudioBackend>(),
             [this] { return clock_.time(); }),
      prefs_(config.prefs ? std::move(config.prefs) : std::make_unique<MemoryPrefStore>()),
      mainThread_(config.mainThread ? std::move(config.mainThread)
                                    : std::make_shared<MainThreadQueue>()),
      games_(config.games ? std::move(config.games)
                          : std::make_unique<LocalGamesServices>(LocalGamesServices::Options{})),
      device_(config.device ? std::move(config.device)
                            : std::make_unique<RecordingDevice>([this] { return clock_.time(); })),
      wallClock_(config.virtualWallClock ? WallClock([this] {
          // Virtual time moves only with the frame clock: after 2.5 unscaled seconds it reads the
          // start plus 2.5 * kTicksPerSecond, rounded.
          return kVirtualWallClockStart +
                 std::llround(clock_.unscaledTime() *
                              static_cast<double>(WallClock::kTicksPerSecond));
      })
                                         : WallClock()),
      screenSize_(config.screenSize),
      scene_(std::make_unique<Scene>(clock_, timers_)) {
    // Throwing here skips the destructor, so the engine already current stays registered.
    if (g_current) throw std::logic_error("an Engine is already current");
    g_current = this;
    games_->setMainThread(mainThread_);
    if (auto* local = dynamic_cast<LocalGamesServices*>(games_.get())) local->setClock(&wallClock_);
}

Engine::~Engine() {
    // The scene goes first, while the clock and timers it points to still exist and
    // Engine::current() still works for its components' destructors.
    scene_.reset();
    g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no current Engine");
    return *g_current;
}

bool Engine::hasCurrent() {
    return g_current != nullptr;
}

void Engine::setScreenSize(Vec2 size) {
    screenSize_ = size;
    if (mainCamera_) mainCamera_->setScreenSize(size);
    if (scene_->launched()) layoutUi();
}

void Engine::setMainCamera(Camera* camera) {
    mainCamera_ = camera;
    if (mainCamera_) mainCamera_->setScreenSize(screenSize_);
}

void Engine::layoutUi() {
    ui_.layout(*scene_, screenSize_);
}

void Engine::launch() {
    scene_->launch();
    layoutUi();
}

void Engine::frame(double unscaledSeconds) {
    clock_.advance(unscaledSeconds);
    mainThread_->drain();
    input_.beginFrame();
    physics_.step(*scene_, clock_.deltaTime());
    // A behaviour woken after this point, by a tap or an update, starts next frame at the
    // earliest, and runUpdates skips it until then.
    scene_->runStarts();
    // One save for whatever this frame's taps change (a purchase sets, then flushes, several
    // values), so a crash never stores half of it.
    prefs_->holdFlushes();
    router_.process(*scene_, input_, ui_, physics_, mainCamera_, screenSize_);
    prefs_->releaseFlushes();
    scene_->runUpdates();
    timers_.runDue(clock_.time());
    // Last, so the layout takes in what updates and timers changed, ready for the next frame's
    // taps.
    layoutUi();
}

}  // namespace engine
