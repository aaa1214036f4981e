// Start-up and memory of the windowed game against a floor built beside it (clear_and_swap: an
// SDL2 + GLES program that opens the same kind of window, clears it and swaps, and opens the
// same sound device the same way), both launched as processes by this benchmark, in turns,
// several times:
//   - launch → first frame swapped (the game: `duohop --frames 1`);
//   - launch → screenshot written (`--frames 1 --screenshot FILE`; the floor reads back and
//     writes its cleared frame with the same PNG writer);
//   - peak RSS over a short played run (`--autoplay --seconds 8 --screenshot`) against the
//     floor swapping as many frames.
// The programs report their milestones through DUOHOP_STARTUP_FD (StartupReport.h). Medians,
// and the ratios to the floor, are printed per window size, then the median time of each
// milestone of the first-swap launches (main entered, window and context up, renderer built,
// scene built, first update, first frame drawn, swapped) for both programs. A third program,
// the floor with one trivial GL program drawn (`clear_and_swap --program`), is measured the
// same way: what the first shader alone costs a software rasteriser.
//
// Every program gets the sound a player would: SDL's own choice of audio driver (any
// SDL_AUDIODRIVER of the caller is dropped), and its default device, which both programs open
// off the first frame's path; the milestone "audio" (opening over, with a device or without)
// and the driver that answered are printed. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/release/bench/window_startup
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

#include "PrivateHome.h"

namespace {

constexpr int kSamples = 7;
constexpr double kRssSeconds = 8.0;

/// The milestones both programs report, in the order they pass them (the floor skips what it
/// does not do), for where the time of a launch goes.
constexpr const char* kMilestones[] = {"start", "prefs",  "sdl",    "window", "renderer",
                                       "scene", "update", "render", "swap",   "audio"};
/// The floor's note of the sound driver that answered ("audio-driver alsa, no device").
constexpr const char* kDriverNote = "audio-driver ";

struct Launch {
    bool ok = false;
    double swapMs = 0, screenshotMs = 0, exitMs = 0;
    double peakRssMib = 0;
    std::map<std::string, double> at;  ///< first time each milestone was reported
    std::string audioDriver;           ///< the floor's note, without its prefix
};

/// Runs `args` with DUOHOP_STARTUP_FD set to a pipe, timing the lines it writes there from
/// the moment of the spawn; its output goes to `log`.
Launch launch(std::vector<std::string> args, const std::string& log) {
    Launch out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DUOHOP_STARTUP_FD=", 0) != 0 &&
            std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("DUOHOP_STARTUP_FD=" + std::to_string(fds[1]));
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return out;
    }
    auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    std::string pending;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        const double at = since();
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            out.at.emplace(line, at);
            if (line.rfind(kDriverNote, 0) == 0)
                out.audioDriver = line.substr(std::strlen(kDriverNote));
            if (line == "swap" && out.swapMs == 0) out.swapMs = at;
            if (line == "screenshot" && out.screenshotMs == 0) out.screenshotMs = at;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return out;
    out.exitMs = since();
    out.peakRssMib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_WindowStartup(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run -a -s \"-screen 0 1280x2048x24\"");
        return;
    }
    const std::string w = std::to_string(state.range(0)), h = std::to_string(state.range(1));
    std::string dirTemplate =
        (std::filesystem::temp_directory_path() / "duohop-startup-XXXXXX").string();
    if (!mkdtemp(dirTemplate.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::filesystem::path dir = dirTemplate;
    const std::string log = (dir / "output.log").string();
    const std::string shot = (dir / "shot.png").string();
    const std::string prefs = (dir / "prefs.db").string();
    const std::vector<std::string> size{"--width", w, "--height", h};
    auto game = [&](std::vector<std::string> more) {
        std::vector<std::string> a{DUOHOP_BINARY};
        a.insert(a.end(), size.begin(), size.end());
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    auto floor = [&](std::vector<std::string> more) {
        std::vector<std::string> a{DUOHOP_FLOOR_BINARY, "--audio"};
        a.insert(a.end(), size.begin(), size.end());
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const std::string rssFrames = std::to_string(static_cast<int>(kRssSeconds * 60.0));

    // Sides: 0 the game, 1 the floor, 2 the floor drawing with one program.
    constexpr int kSides = 3;
    std::vector<double> swap[kSides], shotMs[kSides], rss[kSides];
    std::map<std::string, std::vector<double>> milestones[kSides];
    auto withProgram = [](std::vector<std::string> more) {
        more.push_back("--program");
        return more;
    };
    bool failed = false;
    std::string audioDriver;
    for (auto _ : state) {
        // Untimed: the shader cache in the private HOME starts empty, and a player's does not.
        failed = !launch(game({"--frames", "1", "--prefs", prefs}), log).ok ||
                 !launch(floor({}), log).ok || !launch(floor(withProgram({})), log).ok;
        for (int i = 0; i < kSamples && !failed; ++i) {
            for (int side = 0; side < kSides; ++side) {
                Launch a = side == 0   ? launch(game({"--frames", "1", "--prefs", prefs}), log)
                           : side == 1 ? launch(floor({}), log)
                                       : launch(floor(withProgram({})), log);
                Launch b = side == 0   ? launch(game({"--frames", "1", "--screenshot", shot}), log)
                           : side == 1 ? launch(floor({"--screenshot", shot}), log)
                                       : launch(floor(withProgram({"--screenshot", shot})), log);
                failed = failed || !a.ok || !b.ok || a.swapMs == 0 || b.screenshotMs == 0;
                swap[side].push_back(a.swapMs);
                if (!a.audioDriver.empty()) audioDriver = a.audioDriver;
                for (const auto& [name, ms] : a.at) milestones[side][name].push_back(ms);
                shotMs[side].push_back(b.screenshotMs);
            }
        }
        for (int i = 0; i < 3 && !failed; ++i) {
            Launch g = launch(game({"--autoplay", "--seconds", std::to_string(kRssSeconds),
                                    "--screenshot", shot}),
                              log);
            Launch f = launch(floor({"--frames", rssFrames}), log);
            Launch p = launch(floor(withProgram({"--frames", rssFrames})), log);
            failed = failed || !g.ok || !f.ok || !p.ok;
            rss[0].push_back(g.peakRssMib);
            rss[1].push_back(f.peakRssMib);
            rss[2].push_back(p.peakRssMib);
        }
    }
    if (failed) {
        state.SkipWithError(("a launch failed; see " + log).c_str());
        return;
    }
    std::filesystem::remove_all(dir);
    const double gSwap = median(swap[0]), fSwap = median(swap[1]);
    const double gShot = median(shotMs[0]), fShot = median(shotMs[1]);
    const double gRss = median(rss[0]), fRss = median(rss[1]);
    const double pSwap = median(swap[2]), pShot = median(shotMs[2]), pRss = median(rss[2]);
    state.counters["first_swap_ms"] = gSwap;
    state.counters["floor_first_swap_ms"] = fSwap;
    state.counters["first_swap_ratio"] = gSwap / fSwap;
    state.counters["screenshot_ms"] = gShot;
    state.counters["floor_screenshot_ms"] = fShot;
    state.counters["screenshot_ratio"] = gShot / fShot;
    state.counters["peak_rss_mib"] = gRss;
    state.counters["floor_peak_rss_mib"] = fRss;
    state.counters["rss_ratio"] = gRss / fRss;
    state.counters["one_program_first_swap_ratio"] = pSwap / fSwap;
    state.counters["one_program_rss_ratio"] = pRss / fRss;
    std::printf(
        "startup %sx%s: first swap %.0f ms (floor %.0f, ratio %.2f); screenshot %.0f ms "
        "(floor %.0f, ratio %.2f); peak RSS %.0f MiB (floor %.0f, ratio %.2f)\n",
        w.c_str(), h.c_str(), gSwap, fSwap, gSwap / fSwap, gShot, fShot, gShot / fShot, gRss, fRss,
        gRss / fRss);
    std::printf(
        "  the floor with one program: first swap %.0f ms (ratio %.2f), screenshot %.0f ms "
        "(ratio %.2f), peak RSS %.0f MiB (ratio %.2f)\n",
        pSwap, pSwap / fSwap, pShot, pShot / fShot, pRss, pRss / fRss);
    const auto audioAt = [&](int side) {
        const auto it = milestones[side].find("audio");
        return it == milestones[side].end() ? 0.0 : median(it->second);
    };
    state.counters["audio_ms"] = audioAt(0);
    state.counters["floor_audio_ms"] = audioAt(1);
    std::printf("  sound: %s; opening over at %.0f ms (floor %.0f), after the first swap\n",
                audioDriver.empty() ? "no driver reported" : audioDriver.c_str(), audioAt(0),
                audioAt(1));
    // Medians of each milestone of the first-swap launches: where the game's extra time goes.
    for (int side = 0; side < kSides; ++side) {
        std::printf("  %s:", side == 0 ? "game " : side == 1 ? "floor" : "floor + program");
        for (const char* name : kMilestones)
            if (auto it = milestones[side].find(name); it != milestones[side].end())
                std::printf(" %s %.0f", name, median(it->second));
        std::printf(" ms\n");
    }
}

BENCHMARK(BM_WindowStartup)
    ->ArgNames({"width", "height"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInPrivateHome(argc, argv);
}
