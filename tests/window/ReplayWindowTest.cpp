// Watching a replay in the window: at 1× and at 4× (the viewer's key pressed by real X events)
// the window ends in the state the headless re-simulation reaches; a pause holds the frame; a
// replay that cannot be played says so in one line, status 2, before any window opens.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/app/Replay.h"
#include "scenarios/ProcessHelpers.h"

extern char** environ;

namespace {

using scenario::runDuohop;
using scenario::TempDir;
using Clock = std::chrono::steady_clock;

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::string assets() {
    return "--assets '" + std::string(DUOHOP_TEST_ASSETS) + "'";
}

/// The keys of the dump that say where a run stands.
constexpr const char* kStateKeys[] = {"frame",      "time",   "gameState", "score",
                                      "bonusScore", "level",  "balls",     "cubes",
                                      "bonuses",    "layers", "drawList"};

class ReplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        // The skilled player's run of 12 s, recorded headless at 540 × 960, and where the
        // headless build's re-simulation of it ends.
        const auto rec = runDuohop("--headless " + assets() +
                                   " --autoplay=skilled --seed 5 --seconds 12 --width 540 "
                                   "--height 960 --record '" +
                                   replay + "'");
        ASSERT_EQ(rec.status, 0) << rec.out;
        const auto re = runDuohop("--headless " + assets() + " --replay '" + replay + "' --dump '" +
                                  headless + "'");
        ASSERT_EQ(re.status, 0) << re.out;
    }

    /// Starts the window on the replay; `whileOpen` gets the window's id once it is mapped.
    /// Returns the exit status and the wall seconds the window was open.
    std::pair<int, double> watch(const std::vector<std::string>& extra,
                                 const std::function<void(const std::string&)>& whileOpen) {
        std::vector<std::string> args = {
            DUOHOP_BINARY, "--assets", DUOHOP_TEST_ASSETS, "--replay", replay, "--dump", windowed};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const auto start = Clock::now();
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        const std::string id = dir.file("window.txt");
        std::string window;
        if (run("timeout 20 xdotool search --sync --name 'Duo Hop' > '" + id + "'"))
            std::ifstream(id) >> window;
        // Keys go where the pointer is: the X server's focus follows it.
        if (!window.empty()) {
            run("xdotool mousemove --window " + window + " 270 480");
            whileOpen(window);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        const double open = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_FALSE(window.empty()) << "the window never showed";
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, open};
    }

    void expectHeadlessState() const {
        const auto a = nlohmann::json::parse(scenario::readFile(headless));
        const auto b = nlohmann::json::parse(scenario::readFile(windowed));
        EXPECT_GT(a["score"].get<int>(), 0);
        for (const char* key : kStateKeys) EXPECT_EQ(a[key], b[key]) << key;
    }

    TempDir dir;
    const std::string replay = dir.file("run.dhr"), headless = dir.file("headless.json"),
                      windowed = dir.file("window.json");
};

TEST_F(ReplayWindowTest, AtRealSpeedTheWindowEndsWhereTheHeadlessReplayDoes) {
    const auto [status, open] = watch({}, [](const std::string&) {});
    ASSERT_EQ(status, 0);
    expectHeadlessState();
    // Real speed: the 12 s of the recording took at least as long on screen.
    EXPECT_GE(open, 12.0);
}

TEST_F(ReplayWindowTest, AtFourTimesTheSpeedTheSameFramesRunToTheSameState) {
    const auto [status, open] = watch({}, [](const std::string&) { run("xdotool key 4"); });
    ASSERT_EQ(status, 0);
    expectHeadlessState();
    // 12 s of play at 4× and the window's start-up and last frame: well under real time.
    EXPECT_LT(open, 10.0);
}

/// The window's pixels, as the X server has them.
std::string grab(const std::string& window, const std::string& file) {
    run("import -window " + window + " -depth 8 'rgb:" + file + "'");
    return scenario::readFile(file);
}

TEST_F(ReplayWindowTest, APauseHoldsTheFrameAndThePlayGoesOnWhereItWas) {
    std::string playing, playingLater, paused, pausedLater;
    const auto [status, open] = watch({}, [&](const std::string& window) {
        sleepSeconds(2.0);
        playing = grab(window, dir.file("a.rgb"));
        sleepSeconds(1.0);
        playingLater = grab(window, dir.file("b.rgb"));
        run("xdotool key space");
        sleepSeconds(0.5);
        paused = grab(window, dir.file("c.rgb"));
        sleepSeconds(1.5);
        pausedLater = grab(window, dir.file("d.rgb"));
        run("xdotool key space");
    });
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(paused.empty());
    EXPECT_NE(playing, playingLater) << "the run did not move while playing";
    EXPECT_EQ(paused, pausedLater) << "the frame moved while paused";
    EXPECT_NE(playingLater, paused);
    expectHeadlessState();
    // The pause's two seconds came on top of the recording's twelve.
    EXPECT_GE(open, 13.8);
}

TEST(ReplayWindow, AReplayThatCannotBePlayedSaysSoInOneLineWithStatus2) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    TempDir dir;
    const std::string good = dir.file("good.dhr");
    ASSERT_EQ(runDuohop("--headless " + assets() + " --seconds 2 --record '" + good + "'").status,
              0);
    const std::string bytes = scenario::readFile(good);
    const engine::ReplayReadResult read = engine::decodeReplay(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir.file(name), std::ios::binary) << content;
        return dir.file(name);
    };
    engine::Replay otherRules = read.replay, otherVersion = read.replay;
    otherRules.rulesHash ^= 1;
    otherVersion.gameVersion = "0.0.1-old";
    std::string damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x5a;
    const struct {
        std::string file, says;
    } cases[] = {
        {dir.file("missing.dhr"), "missing.dhr"},
        {write("damaged.dhr", damaged), "damaged.dhr"},
        {write("short.dhr", bytes.substr(0, bytes.size() - 9)), "short.dhr"},
        {write("rules.dhr", engine::encodeReplay(otherRules)), "other rules"},
        {write("version.dhr", engine::encodeReplay(otherVersion)), "0.0.1-old"},
    };
    for (const auto& c : cases) {
        const auto start = Clock::now();
        const auto r = runDuohop(assets() + " --replay '" + c.file + "'");
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(r.status, 2) << c.file << ": " << r.out;
        EXPECT_EQ(scenario::lineCount(r.out), 1u) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.rfind("duohop: --replay ", 0), 0u) << r.out;
        // Refused before a window opened (opening one takes a good part of a second here).
        EXPECT_LT(took, 5.0) << c.file;
    }
}

}  // namespace
