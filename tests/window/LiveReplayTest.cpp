// A live run in the window, played by real X events (xdotool clicks on the window), is
// recorded as it is played; the headless build replays the recording to the same score and
// the same final state.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "game/model/DailyRun.h"
#include "platform/app/Replay.h"
#include "scenarios/ProcessHelpers.h"

extern char** environ;

namespace {

using scenario::runDuohop;
using scenario::TempDir;

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

TEST(LiveReplay, AWindowRunPlayedByXClicksReplaysHeadlessToTheSameState) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    if (!run("command -v xdotool >/dev/null")) GTEST_SKIP() << "no xdotool (scripts/setup.sh)";
    TempDir dir;
    const std::string replay = dir.file("live.dhr"), live = dir.file("live.json"),
                      replayed = dir.file("replayed.json");
    // Live play: no script, the wall clock's frames, preferences of the test's own.
    std::vector<std::string> args = {DUOHOP_BINARY,
                                     "--assets",
                                     DUOHOP_TEST_ASSETS,
                                     "--width",
                                     "540",
                                     "--height",
                                     "960",
                                     "--seconds",
                                     "7",
                                     "--prefs",
                                     dir.file("prefs.db"),
                                     "--record",
                                     replay,
                                     "--dump",
                                     live};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int64_t launched = static_cast<int64_t>(std::time(nullptr));
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    // The window's id once it is mapped; clicks go to window coordinates (540 × 960).
    const std::string id = dir.file("window.txt");
    const bool found = run("timeout 20 xdotool search --sync --name 'Duo Hop' > '" + id + "'");
    std::string window;
    std::ifstream(id) >> window;
    auto click = [&](int x, int y) {
        run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
    };
    if (found && !window.empty()) {
        sleepSeconds(1.0);
        click(270, 528);  // Play
        sleepSeconds(0.6);
        click(345, 768);  // the how-to-play screen's Play
        for (int i = 0; i < 6; ++i) {
            sleepSeconds(0.3);
            click(135, 600);  // the left half
            sleepSeconds(0.3);
            click(405, 600);  // the right half
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(found && !window.empty()) << "the window never showed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto r = runDuohop("--headless --assets '" + std::string(DUOHOP_TEST_ASSETS) +
                             "' --replay '" + replay + "' --dump '" + replayed + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto a = nlohmann::json::parse(scenario::readFile(live));
    const auto b = nlohmann::json::parse(scenario::readFile(replayed));
    // The clicks started a run: the pointer's presses went in as the player made them.
    EXPECT_NE(a["gameState"], "Start");
    EXPECT_GT(a["frame"].get<int>(), 30);
    for (const char* key : {"frame", "time", "gameState", "score", "bonusScore", "level", "balls",
                            "cubes", "bonuses", "layers"})
        EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_EQ(scenario::jsonInt(r.out, "score"), a["score"].get<int>());
    // A live session without --seed plays the seed of the UTC day it started in.
    const auto read = engine::loadReplay(replay);
    ASSERT_TRUE(read.ok) << read.error;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_TRUE(read.replay.seed == game::dailySeed(launched) ||
                read.replay.seed == game::dailySeed(now))
        << read.replay.seed;
}

}  // namespace
