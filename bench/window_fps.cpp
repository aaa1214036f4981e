// Frames per second of the windowed game at 1080 × 1920 while the built-in player plays, and
// where a frame's main-thread time goes: the game itself (input, physics, behaviours, timers)
// apart from the renderer's walk of the scene with its GL calls and from the swap, in which
// the GL driver finishes the frame. Frames advance by a fixed 1/60 s with vsync off, so the
// game plays the same run however fast the machine draws it.
//
// Needs an X display; on a machine without a screen run it under Mesa's software renderer:
//   xvfb-run -a -s "-screen 0 1280x2000x24" ./window_fps
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/scene/GameHooksFactory.h"
#include "platform/app/sdl/SdlWindowedDriver.h"

namespace {

/// Game seconds of play before measuring: the player starts a run and the track fills up.
constexpr double kWarmUpSeconds = 4.0;

void BM_WindowFps(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run -a -s \"-screen 0 1280x2000x24\"");
        return;
    }
    engine::Options options;
    options.assetsDir = DUOHOP_BENCH_ASSETS;
    options.width = 1080;
    options.height = 1920;
    options.seed = 7;
    const engine::GameHooks hooks = game::makeGameHooks();

    engine::WindowExtras extras;
    extras.agent = hooks.makeAutoPlayer("perfect", options.seed);
    extras.fixedFrames = true;
    extras.vsync = false;
    extras.bloom = state.range(0) != 0;

    double playStart = -1.0;
    bool running = false, finished = false;
    double updateCpu = 0, renderCpu = 0, render = 0, present = 0;
    uint64_t textBuildsAtStart = 0, textBuilds = 0;
    extras.onFrame = [&](const engine::WindowFrameTiming& t) {
        if (!running) {
            if (!hooks.runStatus().playing) return true;
            if (playStart < 0) playStart = t.gameTime;
            if (t.gameTime - playStart < kWarmUpSeconds) return true;
            running = true;
            textBuildsAtStart = t.textBuilds;
        }
        if (!state.KeepRunning()) {
            finished = true;
            return false;
        }
        updateCpu += t.updateCpu;
        renderCpu += t.renderCpu;
        render += t.render;
        present += t.present;
        textBuilds = t.textBuilds - textBuildsAtStart;
        return true;
    };
    const int status = engine::SdlWindowedDriver(options, hooks, std::move(extras)).run();
    if (!finished) {
        state.SkipWithError(("the window closed before the measurement ended (status " +
                             std::to_string(status) + ")")
                                .c_str());
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["game_cpu_ms"] = updateCpu / frames * 1e3;
    state.counters["render_cpu_ms"] = renderCpu / frames * 1e3;
    state.counters["render_ms"] = render / frames * 1e3;
    state.counters["swap_ms"] = present / frames * 1e3;
    state.counters["text_builds"] = static_cast<double>(textBuilds);
}

BENCHMARK(BM_WindowFps)
    ->ArgName("bloom")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(600)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
