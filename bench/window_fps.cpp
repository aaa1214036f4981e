// Frames per second of the windowed game while the built-in player plays, at 1080 × 1920 and
// 540 × 960, with bloom and without, against a floor drawn in the same window: the same
// meshes in one flat colour each, with no background, bloom or UI. The three ways of drawing
// take turns in short blocks of frames within one run, so a busy machine slows them alike;
// what counts are the ratios: the floor's fps over the game's, and the share of a bloom
// frame that bloom costs (1 − time without / time with). Frames advance by a fixed 1/60 s
// with vsync off, so the game plays the same run however fast the machine draws it.
//
// Needs an X display; on a machine without a screen run it under Mesa's software renderer:
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/release/bench/window_fps
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "game/scene/GameHooksFactory.h"
#include "platform/app/sdl/SdlWindowedDriver.h"

#include "PrivateHome.h"

namespace {

/// Game seconds of play before measuring: the player starts a run and the track fills up.
constexpr double kWarmUpSeconds = 4.0;
constexpr int kRounds = 25;       // blocks of each mode
constexpr int kBlockFrames = 14;  // frames per block
constexpr int kSettleFrames = 2;  // frames after a switch that are not timed

enum Mode { Floor, Bloom, NoBloom, kModes };
const char* const kModeNames[kModes] = {"floor", "bloom", "no_bloom"};

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_WindowFps(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run -a -s \"-screen 0 1280x2048x24\"");
        return;
    }
    engine::Options options;
    options.assetsDir = DUOHOP_BENCH_ASSETS;
    options.width = static_cast<int>(state.range(0));
    options.height = static_cast<int>(state.range(1));
    options.seed = 7;
    const engine::GameHooks hooks = game::makeGameHooks();

    // Seconds per frame of each block, by mode.
    std::vector<double> blocks[kModes], cpuBlocks[kModes];
    for (auto _ : state) {
        engine::WindowExtras extras;
        extras.agent = hooks.makeAutoPlayer("perfect", options.seed);
        extras.fixedFrames = true;
        extras.vsync = false;

        double playStart = -1.0;
        bool measuring = false, finished = false;
        int frameInBlock = 0, block = 0;
        double blockSeconds = 0.0, blockCpu = 0.0;
        auto last = std::chrono::steady_clock::now();
        double lastCpu = processCpuSeconds();
        auto mode = [&] { return static_cast<Mode>(block % kModes); };
        extras.adjustRendering = [&](engine::RenderSettings& s) {
            const Mode m = measuring ? mode() : Bloom;
            s.floorPass = m == Floor;
            s.bloom = m != NoBloom;
        };
        extras.onFrame = [&](const engine::WindowFrameTiming& t) {
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - last).count();
            const double cpuNow = processCpuSeconds();
            const double cpu = cpuNow - lastCpu;
            last = now;
            lastCpu = cpuNow;
            if (!measuring) {
                if (!hooks.runStatus().playing) return true;
                if (playStart < 0) playStart = t.gameTime;
                measuring = t.gameTime - playStart >= kWarmUpSeconds;
                return true;
            }
            if (frameInBlock >= kSettleFrames) {
                blockSeconds += seconds;
                blockCpu += cpu;
            }
            if (++frameInBlock == kBlockFrames) {
                blocks[mode()].push_back(blockSeconds / (kBlockFrames - kSettleFrames));
                cpuBlocks[mode()].push_back(blockCpu / (kBlockFrames - kSettleFrames));
                blockSeconds = blockCpu = 0.0;
                frameInBlock = 0;
                if (++block == kRounds * kModes) {
                    finished = true;
                    return false;
                }
            }
            return true;
        };
        const int status = engine::SdlWindowedDriver(options, hooks, std::move(extras)).run();
        if (!finished) {
            state.SkipWithError(("the window closed before the measurement ended (status " +
                                 std::to_string(status) + ")")
                                    .c_str());
            return;
        }
    }
    double ms[kModes], cpuMs[kModes];
    for (int m = 0; m < kModes; ++m) {
        ms[m] = median(blocks[m]) * 1e3;
        cpuMs[m] = median(cpuBlocks[m]) * 1e3;
        state.counters[std::string(kModeNames[m]) + "_fps"] = 1e3 / ms[m];
        state.counters[std::string(kModeNames[m]) + "_cpu_ms"] = cpuMs[m];
    }
    const double bloomShare = 1.0 - ms[NoBloom] / ms[Bloom];
    const double bloomCpuShare = 1.0 - cpuMs[NoBloom] / cpuMs[Bloom];
    state.counters["bloom_share"] = bloomShare;
    state.counters["bloom_cpu_share"] = bloomCpuShare;
    state.counters["floor_ratio_bloom"] = ms[Bloom] / ms[Floor];
    state.counters["floor_ratio_no_bloom"] = ms[NoBloom] / ms[Floor];
    std::printf(
        "window %lldx%lld: fps bloom %.1f, no bloom %.1f, floor %.1f; bloom share %.0f%%, "
        "floor_ratio=%.2f (bloom) %.2f (no bloom); CPU per frame %.1f / %.1f / %.1f ms, "
        "bloom's CPU share %.0f%%\n",
        static_cast<long long>(state.range(0)), static_cast<long long>(state.range(1)),
        1e3 / ms[Bloom], 1e3 / ms[NoBloom], 1e3 / ms[Floor], bloomShare * 100.0,
        ms[Bloom] / ms[Floor], ms[NoBloom] / ms[Floor], cpuMs[Bloom], cpuMs[NoBloom], cpuMs[Floor],
        bloomCpuShare * 100.0);
}

BENCHMARK(BM_WindowFps)
    ->ArgNames({"width", "height"})
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::SdlWindowedDriver::shareOneHeap();  // as the game's own entry does
    return bench::runInPrivateHome(argc, argv);
}
