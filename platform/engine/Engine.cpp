/*
 * Builds the subsystems from a config, keeps them together in one heap-allocated Parts and drives
 * them frame by frame. The constructor fills in a default for each optional piece left null, then
 * registers the subsystems' addresses with the scene's services, where behaviours find them by
 * type. frame() moves the clock first, since later steps read it, and ends by laying out the UI
 * and marking the draw list stale; renderList() rebuilds that list on demand. The order of the
 * members in Parts matters, because callbacks set up during construction read earlier members
 * through it.
 */
#include "platform/engine/Engine.h"

#include <cmath>
#include <stdexcept>

#include "platform/assets/AssetStore.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/engine/PointerRouter.h"
#include "platform/engine/Screen.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderList.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/Services.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/services/local/RunArchive.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Random.h"
#include "platform/time/Timers.h"
#include "platform/time/WallClock.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {
Engine* g_current = nullptr;  // the one current engine context
}

// Defaulted here and not in the header, because the unique_ptr members point to types that are
// only declared there, and deleting them needs the full definitions.
EngineConfig::EngineConfig() = default;
EngineConfig::~EngineConfig() = default;
EngineConfig::EngineConfig(EngineConfig&&) noexcept = default;
EngineConfig& EngineConfig::operator=(EngineConfig&&) noexcept = default;

// The scene is torn down first, explicitly, while the engine is still current, so components
// can reach the subsystems from their destructors.
struct Engine::Parts {
    // Members are initialised in the order they are declared, whatever this list says. The clock
    // therefore stands before audio, wallClock and device, whose lambdas read it through `this`,
    // and wallClock before games. Owned pieces are moved out of `config`, which is left without
    // them.
    explicit Parts(EngineConfig& config)
        : random(config.seed),
          assets(config.assetReader ? AssetStore(std::move(config.assetReader))
                                    : AssetStore(config.assetRoot)),
          audio(config.audio ? std::move(config.audio) : std::make_unique<NullAudioBackend>(),
                [this] { return clock.time(); }),
          prefs(config.prefs ? std::move(config.prefs) : std::make_unique<MemoryPrefStore>()),
          mainThread(config.mainThread ? std::move(config.mainThread)
                                       : std::make_shared<MainThreadQueue>()),
          wallClock(config.virtualWallClock
                        ? WallClock([this, start = config.virtualWallClockStart] {
                              // Ticks come from the total unscaled time, not from a sum of
                              // per-frame ticks, so rounding errors do not pile up. With a start
                              // of 500 and an unscaled time of 2.0 this gives 500 + 2 ·
                              // kTicksPerSecond. A start of 0 is taken as given; only a negative
                              // one selects the constant.
                              return (start < 0 ? kVirtualWallClockStart : start) +
                                     std::llround(clock.unscaledTime() *
                                                  static_cast<double>(WallClock::kTicksPerSecond));
                          })
                        : WallClock()),
          games(config.games ? std::move(config.games) : defaultGames()),
          device(config.device
                     ? std::move(config.device)
                     : std::make_unique<RecordingDevice>([this] { return clock.time(); })),
          runs(config.runs ? std::move(config.runs) : std::make_unique<RunArchive>()),
          screen(config.screenSize),
          scene(std::make_unique<Scene>(clock, timers)) {}

    // Runs inside the initialiser list, so it may touch only members declared before `games`. The
    // lambda keeps `this`, which stays valid because Parts never leaves the place make_unique gave
    // it.
    std::unique_ptr<GamesServices> defaultGames() {
        LocalGamesServices::Options options;
        options.now = [this] { return wallClock.now(); };
        return std::make_unique<LocalGamesServices>(std::move(options));
    }

    FrameClock clock;
    Timers timers;
    Random random;
    Input input;
    AssetStore assets;
    Audio audio;
    std::unique_ptr<PrefStore> prefs;
    std::shared_ptr<MainThreadQueue> mainThread;  // before the services that post to it
    WallClock wallClock;
    std::unique_ptr<GamesServices> games;
    std::unique_ptr<Device> device;
    std::unique_ptr<RunArchive> runs;
    PhysicsWorld physics;
    UISystem ui;
    PointerRouter router;
    RenderListBuilder renderListBuilder;
    RenderList renderList;
    bool renderListStale = true;
    double renderListSeconds = 0.0;  // unscaled time since the last build
    Screen screen;
    // Declared last, so it is built on a finished clock and timers.
    std::unique_ptr<Scene> scene;
};

Engine::Engine(EngineConfig config) {
    if (g_current) throw std::logic_error("an Engine is already current");
    // g_current is set only after this succeeds, so a throw here leaves no current engine behind.
    // Nothing built inside Parts can call Engine::current() yet.
    parts_ = std::make_unique<Parts>(config);
    g_current = this;
    Parts& p = *parts_;
    p.games->setMainThread(p.mainThread);
    // What the behaviours reach through their scene; the clock and timers it holds already.
    SceneServices& services = p.scene->services();
    services.provide(p.random);
    services.provide(p.input);
    services.provide(p.router);
    services.provide(p.assets);
    // provide() files a service under the static type of its argument, so this one is found as
    // PrefStore, not as the concrete class behind the pointer.
    services.provide(*p.prefs);
    services.provide(p.audio);
    services.provide(*p.games);
    services.provide(*p.device);
    services.provide(*p.runs);
    services.provide(p.wallClock);
    services.provide(p.screen);
}

Engine::~Engine() {
    // unique_ptr::reset clears its pointer before deleting the object, so with parts_.reset()
    // alone the accessors would dereference null while components are destroyed. For the same
    // reason a subsystem's own destructor must not use the accessors.
    parts_->scene.reset();
    parts_.reset();
    g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no current Engine");
    return *g_current;
}

bool Engine::hasCurrent() {
    return g_current != nullptr;
}

Scene& Engine::scene() {
    return *parts_->scene;
}
FrameClock& Engine::clock() {
    return parts_->clock;
}
Timers& Engine::timers() {
    return parts_->timers;
}
Random& Engine::random() {
    return parts_->random;
}
Input& Engine::input() {
    return parts_->input;
}
PhysicsWorld& Engine::physics() {
    return parts_->physics;
}
UISystem& Engine::ui() {
    return parts_->ui;
}
PointerRouter& Engine::pointer() {
    return parts_->router;
}
Audio& Engine::audio() {
    return parts_->audio;
}
AssetStore& Engine::assets() {
    return parts_->assets;
}
PrefStore& Engine::prefs() {
    return *parts_->prefs;
}
GamesServices& Engine::games() {
    return *parts_->games;
}
RunArchive& Engine::runs() {
    return *parts_->runs;
}
Device& Engine::device() {
    return *parts_->device;
}
WallClock& Engine::wallClock() {
    return parts_->wallClock;
}
Screen& Engine::screen() {
    return parts_->screen;
}
const std::shared_ptr<MainThreadQueue>& Engine::mainThread() const {
    return parts_->mainThread;
}

Vec2 Engine::screenSize() const {
    return parts_->screen.size();
}

void Engine::setScreenSize(Vec2 size) {
    parts_->screen.setSize(size);
    // Before launch the size is only stored, as launch() does the first layout. Afterwards the
    // layout is redone at once, so touches are hit-tested against the new size.
    if (parts_->scene->launched()) layoutUi();
}

Camera* Engine::mainCamera() const {
    return parts_->screen.mainCamera();
}

void Engine::setMainCamera(Camera* camera) {
    parts_->screen.setMainCamera(camera);
}

void Engine::layoutUi() {
    parts_->ui.layout(*parts_->scene, parts_->screen.size());
}

// The reference is to one list that is refilled in place; copy what must outlast the next build.
const RenderList& Engine::renderList() {
    if (parts_->renderListStale) buildRenderList();
    return parts_->renderList;
}

void Engine::buildRenderList() {
    Parts& p = *parts_;
    // The layers as the router keeps them, brought up to the end of the frame.
    p.router.collectLayers(*p.scene);
    p.renderListBuilder.build(*p.scene, p.ui, p.router.layers(), p.screen.mainCamera(), p.assets,
                              p.renderListSeconds, p.renderList);
    // Frames nobody drew add up: after three frames of 0.02 s the build is given 0.06 s. A second
    // build in the same frame is given 0.
    p.renderListSeconds = 0.0;
    p.renderListStale = false;
}

void Engine::launch() {
    parts_->scene->launch();
    layoutUi();
}

void Engine::frame(double unscaledSeconds) {
    Parts& p = *parts_;
    p.clock.advance(unscaledSeconds);
    p.mainThread->drain();
    p.input.beginFrame();
    p.physics.step(*p.scene, p.clock.deltaTime());
    p.scene->runStarts();
    // One save for whatever this frame's taps change (a purchase sets, then flushes, several
    // values), so a crash never stores half of it.
    p.prefs->holdFlushes();
    p.router.process(*p.scene, p.input, p.ui, p.physics, p.screen.mainCamera(), p.screen.size());
    p.prefs->releaseFlushes();
    p.scene->runUpdates();
    // Timers run after the updates but before the layout, so UI changes they make are laid out in
    // the same frame.
    p.timers.runDue(p.clock.time());
    layoutUi();
    p.renderListSeconds += unscaledSeconds;
    p.renderListStale = true;
}

}  // namespace engine
