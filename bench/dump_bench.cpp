// Cost of one state dump of the real scene mid-run (building the JSON text, no file I/O),
// the same work `--dump` and a script's `dump` do.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "game/autoplay/AutoPlayer.h"
#include "game/model/ApplicationModel.h"
#include "game/scene/GameHooksFactory.h"
#include "platform/app/StateDump.h"
#include "platform/engine/Engine.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

void BM_StateDumpMidRun(benchmark::State& state) {
    const engine::GameHooks hooks = game::makeGameHooks();
    engine::EngineConfig config;
    config.seed = 7;
    config.assetRoot = DUOHOP_BENCH_ASSETS;
    engine::Engine e(std::move(config));
    std::string error;
    if (!hooks.buildScene(e, error)) throw std::runtime_error(error);
    e.launch();
    game::AutoPlayer player;
    // Thirty seconds in: cubes, bonuses and a few dozen sounds in the dump.
    for (int i = 0; i < static_cast<int>(30.0 / kDt); ++i) {
        player.beforeFrame(e);
        e.frame(kDt);
    }
    if (!game::ApplicationModel::isPlayingState()) state.SkipWithError("the warm-up run ended");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = engine::stateDump(e, hooks.dumpGame);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateDumpMidRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
