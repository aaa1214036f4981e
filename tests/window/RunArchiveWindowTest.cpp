// Every run played in the window is kept in the score file as a replay; the headless build
// replays the kept run to the score it reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/app/Options.h"
#include "platform/app/Replay.h"
#include "platform/services/sqlite/SqliteRunArchive.h"
#include "scenarios/ProcessHelpers.h"

namespace {

using scenario::runDuohop;
using scenario::TempDir;

TEST(RunArchiveWindow, EveryFinishedRunIsKeptAndItsReplayReachesItsScore) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    TempDir dir;
    const std::string script = dir.file("play.txt"), prefs = dir.file("prefs.db");
    // Two runs without a hop: both fall at the first gap.
    std::ofstream(script) << "0.5 press PlayButton\n"
                             "1.0 press How2PlayPlayButton\n"
                             "8.0 press RetryButton\n";
    const auto r = runDuohop("--assets '" + std::string(DUOHOP_TEST_ASSETS) +
                             "' --width 540 --height 960 --seconds 15 --script '" + script +
                             "' --prefs '" + prefs + "' --dump '" + dir.file("end.json") + "'");
    ASSERT_EQ(r.status, 0) << r.out;

    engine::SqliteRunArchive::Options options;
    auto archive = engine::SqliteRunArchive::open(engine::scoresPathFor(prefs), nullptr, options);
    ASSERT_TRUE(archive->persistent());
    ASSERT_EQ(archive->runs().size(), 2u);
    for (const engine::ArchivedRun& run : archive->runs()) {
        SCOPED_TRACE(run.id);
        EXPECT_EQ(run.mode, engine::RunMode::Normal);
        const engine::ReplayReadResult read = engine::decodeReplay(run.replay);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.replay.score, run.score);
        EXPECT_GT(read.replay.runStartFrame, 0u);  // the run began after the menus
        const std::string file = dir.file("run" + std::to_string(run.id) + ".dhr");
        std::ofstream(file, std::ios::binary) << run.replay;
        const auto replayed = runDuohop("--headless --assets '" + std::string(DUOHOP_TEST_ASSETS) +
                                        "' --replay '" + file + "'");
        ASSERT_EQ(replayed.status, 0) << replayed.out;
        EXPECT_EQ(scenario::jsonInt(replayed.out, "score"), run.score);
        EXPECT_EQ(scenario::jsonInt(replayed.out, "frames"),
                  static_cast<long long>(read.replay.frameCount()));
    }
    // The second run began where the first had ended.
    const auto first = engine::decodeReplay(archive->runs()[0].replay).replay;
    const auto second = engine::decodeReplay(archive->runs()[1].replay).replay;
    EXPECT_GT(second.runStartFrame, first.frameCount() - 1);
}

}  // namespace
