// Cost of one headless game frame mid-run (physics and every behaviour, the built-in player
// tapping), and the heap allocations of frames in which no cube is placed (expected: zero).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "game/autoplay/AutoPlayer.h"
#include "game/model/ApplicationModel.h"
#include "game/scene/GameScene.h"
#include "game/track/MapCube.h"
#include "platform/engine/Engine.h"

namespace {
std::atomic<long long> g_allocations{0};  // every operator new in this process
}

// GCC takes the malloc/free pairing inside replaced operators for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr double kDt = 1.0 / 60.0;

/// A run in progress: booted, Play pressed by the player, then `warmSeconds` of play.
struct MidRun {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<game::AutoPlayer> player;

    explicit MidRun(double warmSeconds) {
        engine::EngineConfig config;
        config.seed = 7;
        config.assetRoot = DUOHOP_BENCH_ASSETS;
        engine = std::make_unique<engine::Engine>(std::move(config));
        std::string error;
        if (!game::buildGameScene(*engine, error)) throw std::runtime_error(error);
        engine->launch();
        player = std::make_unique<game::AutoPlayer>();
        for (int i = 0; i < static_cast<int>(warmSeconds / kDt); ++i) frame();
        if (!game::ApplicationModel::isPlayingState())
            throw std::runtime_error("the warm-up run ended");
    }
    void frame() {
        player->beforeFrame(*engine);
        engine->frame(kDt);
    }
    /// Sum of cube placements so far: it moves exactly when a spawn step placed a cube.
    unsigned placements() const {
        unsigned n = 0;
        for (const auto& obj : engine->scene().objects())
            if (auto* cube = obj->get<game::MapCube>()) n += cube->placementCount();
        return n;
    }
};

void BM_GameFrameMidRun(benchmark::State& state) {
    MidRun run(30.0);
    for (auto _ : state) {
        run.frame();
        if (!game::ApplicationModel::isPlayingState()) state.SkipWithError("the run ended");
    }
    state.counters["score"] = game::ApplicationModel::score;
}
BENCHMARK(BM_GameFrameMidRun)->Unit(benchmark::kMicrosecond);

void BM_AllocationsPerFrameWithoutSpawn(benchmark::State& state) {
    MidRun run(30.0);
    long long quietFrames = 0, quietAllocations = 0, spawnFrames = 0, spawnAllocations = 0;
    for (auto _ : state) {
        const unsigned before = run.placements();
        const long long allocBefore = g_allocations.load();
        run.frame();
        const long long made = g_allocations.load() - allocBefore;
        if (run.placements() == before) {
            ++quietFrames;
            quietAllocations += made;
        } else {
            ++spawnFrames;
            spawnAllocations += made;
        }
    }
    state.counters["frames_without_spawn"] = static_cast<double>(quietFrames);
    state.counters["allocs_in_frames_without_spawn"] = static_cast<double>(quietAllocations);
    state.counters["allocs_per_spawn_frame"] =
        spawnFrames ? static_cast<double>(spawnAllocations) / static_cast<double>(spawnFrames)
                    : 0.0;
}
BENCHMARK(BM_AllocationsPerFrameWithoutSpawn)->Iterations(3600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
