// Runs as replays, headless: the daily run's track and best, a script that starts a replay, and
// what the state dump says of the replay being recorded or played.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/model/DailyRun.h"
#include "platform/app/Options.h"
#include "platform/app/Replay.h"
#include "platform/services/sqlite/SqliteRunArchive.h"
#include "scenarios/ProcessHelpers.h"

namespace scenario {
namespace {

using nlohmann::json;

const std::string kAssets = std::string("--assets '") + DUOHOP_TEST_ASSETS + "' ";

json dumpAt(const std::string& path) {
    return json::parse(readFile(path));
}

/// The track a dump shows, whatever the pool's order: each cube's side, position and scale.
std::vector<std::string> trackOf(const json& dump) {
    std::vector<std::string> out;
    for (const json& cube : dump["cubes"])
        if (cube["position"][1].get<double>() > -50.0)
            out.push_back(cube["side"].dump() + cube["position"].dump() + cube["scale"].dump());
    std::sort(out.begin(), out.end());
    return out;
}

// The Daily entry's track is the day's whatever was played before it in the session, and is
// not the session's first normal track.
TEST(DailyRun, TheTrackIsTheDaysWhateverWasPlayedBefore) {
    TempDir dir;
    const uint32_t today = game::dailySeed(1798848000);  // 2027-01-02
    const std::string seed = "--seed " + std::to_string(today) + " ";
    auto play = [&](const std::string& name, const std::string& script, const char* seconds) {
        const std::string file = dir.file(name + ".txt");
        std::ofstream(file) << script;
        const auto r = runDuohop("--headless " + kAssets + seed + "--seconds " + seconds +
                                 " --script '" + file + "'");
        EXPECT_EQ(r.status, 0) << r.out;
    };
    // Daily first; then a normal run that falls, home, and Daily. Each dump is 4 s into its run.
    play("first",
         "0.5 press DailyButton\n1.0 press How2PlayPlayButton\n5.0 dump \"" +
             dir.file("first.json") + "\"\n",
         "6");
    play("later",
         "0.5 press PlayButton\n1.0 press How2PlayPlayButton\n9.0 press GameOverHomeButton\n"
         "10.0 press DailyButton\n10.5 press How2PlayPlayButton\n14.5 dump \"" +
             dir.file("later.json") + "\"\n",
         "15");
    play("normal",
         "0.5 press PlayButton\n1.0 press How2PlayPlayButton\n5.0 dump \"" +
             dir.file("normal.json") + "\"\n",
         "6");
    const json first = dumpAt(dir.file("first.json")), later = dumpAt(dir.file("later.json")),
               normal = dumpAt(dir.file("normal.json"));
    EXPECT_TRUE(first["dailyRun"].get<bool>());
    EXPECT_TRUE(later["dailyRun"].get<bool>());
    EXPECT_FALSE(normal["dailyRun"].get<bool>());
    ASSERT_FALSE(trackOf(first).empty());
    EXPECT_EQ(trackOf(first), trackOf(later));
    EXPECT_NE(trackOf(first), trackOf(normal));
}

// A daily run is kept with the day's seed, marked daily in its replay, and its best is shown on
// the Daily entry - apart from the normal runs' best.
TEST(DailyRun, ItsBestIsKeptAndShownApartFromTheNormalBest) {
    TempDir dir;
    const uint32_t today = game::dailySeed(1798848000);
    const std::string prefs = dir.file("prefs.db"), script = dir.file("play.txt"),
                      home = dir.file("home.json"), end = dir.file("end.json");
    std::ofstream(script) << "0.5 press PlayButton\n1.0 press How2PlayPlayButton\n"
                             "9.0 press GameOverHomeButton\n"
                             "10.0 dump \""
                          << home
                          << "\"\n"
                             "10.5 press DailyButton\n11.0 press How2PlayPlayButton\n"
                             "19.0 press GameOverHomeButton\n";
    const auto r = runDuohop("--headless " + kAssets + "--seed " + std::to_string(today) +
                             " --seconds 20 --prefs '" + prefs + "' --script '" + script +
                             "' --dump '" + end + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dumpAt(home)["texts"]["DailyBestText"], "NEW TRACK TODAY");

    engine::SqliteRunArchive::Options options;
    auto archive = engine::SqliteRunArchive::open(engine::scoresPathFor(prefs), nullptr, options);
    ASSERT_EQ(archive->runs().size(), 2u);
    const engine::ArchivedRun& normal = archive->runs()[0];
    const engine::ArchivedRun& daily = archive->runs()[1];
    EXPECT_EQ(normal.mode, engine::RunMode::Normal);
    EXPECT_EQ(daily.mode, engine::RunMode::Daily);
    EXPECT_EQ(daily.seed, today);
    EXPECT_EQ(archive->best(engine::RunMode::Normal)->id, normal.id);
    EXPECT_EQ(archive->bestDaily(today)->id, daily.id);
    EXPECT_EQ(dumpAt(end)["texts"]["DailyBestText"], "BEST " + std::to_string(daily.score));

    // The kept replay is marked daily and re-simulates to the daily run's score.
    const auto read = engine::decodeReplay(daily.replay);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.replay.mode, engine::ReplayMode::Daily);
    EXPECT_EQ(read.replay.seed, today);
    const std::string file = dir.file("daily.dhr");
    std::ofstream(file, std::ios::binary) << daily.replay;
    const auto replayed = runDuohop("--headless " + kAssets + "--replay '" + file + "'");
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_NE(replayed.out.find("\"daily\":true"), std::string::npos) << replayed.out;
    EXPECT_EQ(jsonInt(replayed.out, "score"), daily.score);
}

/// A recorded run with hops in it, and its final dump.
struct Recorded {
    std::string replay, dump;
};
Recorded recordRun(const TempDir& dir) {
    Recorded rec{dir.file("run.dhr"), dir.file("run.json")};
    const std::string script = dir.file("run.txt");
    std::ofstream(script) << "0.5 press PlayButton\n1.0 press How2PlayPlayButton\n"
                             "2.1 tap left\n2.3 tap right\n2.9 tap left\n3.3 tap right\n";
    const auto r = runDuohop("--headless " + kAssets + "--seed 5 --seconds 6 --script '" + script +
                             "' --record '" + rec.replay + "' --dump '" + rec.dump + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    return rec;
}

// A script's `replay` puts the replay's game in place of the one so far: dumps during it name
// it and its frame, and its end is the replay's end, state for state.
TEST(ScriptReplay, AScriptStartsAReplayAndItsDumpsNameItAndItsFrame) {
    TempDir dir;
    const Recorded rec = recordRun(dir);
    const std::string script = dir.file("watch.txt"), mid = dir.file("mid.json"),
                      atEnd = dir.file("end.json");
    // 1 s of the home screen, then the 6 s replay (360 frames): dumps 2 s in and at its end.
    std::ofstream(script) << "0.5 tap left\n"  // something of its own first
                             "1.0 replay \""
                          << rec.replay
                          << "\"\n"
                             "2.98 dump \""
                          << mid
                          << "\"\n"
                             "6.98 dump \""
                          << atEnd << "\"\n";
    const auto r = runDuohop("--headless " + kAssets + "--seconds 8 --script '" + script + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const json m = dumpAt(mid), e = dumpAt(atEnd), direct = dumpAt(rec.dump);
    EXPECT_EQ(m["replay"]["recording"], nullptr);
    ASSERT_TRUE(m["replay"]["playing"].is_object()) << m["replay"];
    EXPECT_EQ(m["replay"]["playing"]["file"], rec.replay);
    EXPECT_EQ(m["replay"]["playing"]["frame"], 120);  // 2 s at 60 frames a second
    EXPECT_EQ(m["replay"]["playing"]["frames"], 360);
    EXPECT_EQ(m["replay"]["playing"]["seed"], 5);
    EXPECT_EQ(m["frame"], 120);  // the replay's game, from its launch
    EXPECT_EQ(e["replay"]["playing"]["frame"], 360);
    for (const char* key : {"frame", "gameState", "score", "bonusScore", "level", "balls", "cubes",
                            "bonuses", "layers"})
        EXPECT_EQ(e[key], direct[key]) << key;
    // A recorded session's dump says what is recorded and how far.
    EXPECT_EQ(direct["replay"]["recording"]["file"], rec.replay);
    EXPECT_EQ(direct["replay"]["recording"]["frame"], 360);
    EXPECT_GT(direct["replay"]["recording"]["runStartFrame"].get<int>(), 0);
    EXPECT_EQ(direct["replay"]["playing"], nullptr);
}

TEST(ScriptReplay, AReplayThatCannotTakeOverStopsTheScriptWithItsLine) {
    TempDir dir;
    const Recorded rec = recordRun(dir);
    std::ofstream(dir.file("damaged.dhr")) << "DHRP but nothing a replay holds";
    struct Case {
        const char* what;
        std::string lines, extra, expected;
    };
    const Case cases[] = {
        {"damaged", "1 replay \"" + dir.file("damaged.dhr") + "\"\n", "", "s.txt:1: replay "},
        {"missing", "1 replay \"" + dir.file("none.dhr") + "\"\n", "", "s.txt:1: replay "},
        {"input while it plays", "1 replay \"" + rec.replay + "\"\n2 tap left\n", "",
         "s.txt:2: input while the replay"},
        {"recorded", "1 replay \"" + rec.replay + "\"\n", "--record '" + dir.file("x.dhr") + "' ",
         "s.txt:1: replay: --record cannot record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = dir.file("s.txt");
        std::ofstream(script) << c.lines;
        const auto r =
            runDuohop("--headless " + kAssets + c.extra + "--seconds 8 --script '" + script + "'");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_EQ(lineCount(r.out), 1u) << r.out;
    }
}

}  // namespace
}  // namespace scenario
