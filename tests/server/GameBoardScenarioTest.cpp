// One server on SQLite, three players who each play the game (the built-in novice, in the
// headless game, each with a key of its own) and have their runs verified, then a fourth
// player's window opening the leaderboard: it shows the three of them. (The headless game's
// virtual clock runs far ahead of any network answer, so the board is read in the window,
// which plays in real time.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ServerProcess.h"
#include "StoreFixture.h"
#include "server/api/DisplayName.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json readJson(const fs::path& p) {
    std::ifstream in(p);
    Json j = Json::parse(in, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << p;
    return j;
}

/// Runs the game with `args` (and the variables of `env` set); its output goes to `log`.
/// Returns the exit status.
int runGame(const std::string& args, const fs::path& log, const std::string& env = "") {
    const std::string cmd =
        env + std::string(DUOHOP_BINARY) + " " + args + " > " + log.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GameBoardScenario, ThreePlayersRunsShowOnAFourthPlayersLeaderboard) {
    ASSERT_TRUE(server::initCrypto());
    servertest::TempDir dir;
    servertest::ServerProcess proc((dir.path() / "scores.db").string(), dir.path());
    ASSERT_NE(proc.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(proc.port());

    struct Player {
        std::string id, name;
        int64_t best = 0;
    };
    std::vector<Player> players;
    for (int i = 0; i < 3; ++i) {
        const fs::path home = dir.path() / ("player" + std::to_string(i + 1));
        fs::create_directories(home);
        // One run of the novice, to its fall (a minute or so), handed to the server as it ends.
        const std::string args = "--headless --autoplay=novice --runs 1 --seed " +
                                 std::to_string(41 + 2 * i) + " --prefs " +
                                 (home / "prefs.db").string() + " --server " + url + " --dump " +
                                 (home / "dump.json").string();
        ASSERT_EQ(runGame(args, home / "game.log"), 0) << slurp(home / "game.log");
        const Json server = readJson(home / "dump.json")["gamesService"]["scoreServer"];
        ASSERT_TRUE(server.is_object());
        EXPECT_EQ(server["accepted"].get<int>(), 1) << slurp(home / "game.log");
        EXPECT_EQ(server["unsent"].get<int>(), 0);
        players.push_back({server["playerId"].get<std::string>(),
                           server::defaultDisplayName(server["playerId"].get<std::string>())});
    }
    // What the server ranked, read as any client reads it.
    auto c = proc.client();
    auto res = c.Get("/v1/boards/all?top=10");
    ASSERT_TRUE(res && res->status == 200);
    const Json board = Json::parse(res->body);
    ASSERT_EQ(board["entries"].get<int>(), 3);
    for (const Json& row : board["rows"])
        for (Player& p : players)
            if (row["player_id"] == p.id) p.best = row["score"].get<int64_t>();
    for (const Player& p : players) EXPECT_GT(p.best, 0) << p.name;

    const fs::path viewer = dir.path() / "viewer";
    fs::create_directories(viewer);
    std::ofstream(viewer / "board.txt") << "0.5 press RankButton\n";
    auto expectBoard = [&](const Json& dump) {
        const Json& texts = dump["texts"];
        for (size_t i = 0; i < players.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            ASSERT_TRUE(texts.contains("LeaderboardPlayer" + n)) << texts.dump();
            EXPECT_EQ(texts["LeaderboardRank" + n], n);
            const std::string name = texts["LeaderboardPlayer" + n].get<std::string>();
            const Json& row = board["rows"][i];
            EXPECT_EQ(name, row["name"].get<std::string>());
            EXPECT_EQ(texts["LeaderboardScore" + n], std::to_string(row["score"].get<int64_t>()));
        }
        EXPECT_FALSE(texts.contains("LeaderboardPlayer4"));
        EXPECT_EQ(texts["LeaderboardRank"], "No run of yours on the board yet");
        EXPECT_EQ(texts["LeaderboardAllTimeTabLabel"], "ALL TIME");
    };
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window's board";
    {
        const std::string args =
            "--script " + (viewer / "board.txt").string() + " --seconds 3 --prefs " +
            (viewer / "prefs.db").string() + " --server " + url + " --dump " +
            (viewer / "window.json").string() + " --screenshot " + (viewer / "board.png").string();
        // Under the sanitizers Mesa and SDL's D-Bus connection leave a few allocations behind
        // at exit, which would make the window's status the leak checker's (as in the window
        // tests); memory errors are still caught.
        ASSERT_EQ(runGame(args, viewer / "window.log",
                          "SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 "),
                  0)
            << slurp(viewer / "window.log");
        expectBoard(readJson(viewer / "window.json"));
        EXPECT_GT(fs::file_size(viewer / "board.png"), 10000u);
    }
}

}  // namespace

namespace {

TEST(GameBoardScenario, TheServerGivenOnceIsKeptUntilForgotten) {
    servertest::TempDir dir;
    const std::string prefs = (dir.path() / "prefs.db").string();
    const fs::path dump = dir.path() / "dump.json";
    auto serverOf = [&](const std::string& extra) {
        EXPECT_EQ(runGame("--headless --seconds 0.5 --prefs " + prefs + " --dump " + dump.string() +
                              extra,
                          dir.path() / "game.log"),
                  0)
            << slurp(dir.path() / "game.log");
        const Json games = readJson(dump)["gamesService"];
        return games.contains("scoreServer") ? games["scoreServer"]["server"].get<std::string>()
                                             : std::string("none");
    };
    // Nothing listens there: the runs would wait, the setting is kept all the same.
    EXPECT_EQ(serverOf(" --server http://127.0.0.1:9"), "http://127.0.0.1:9");
    EXPECT_EQ(serverOf(""), "http://127.0.0.1:9");
    EXPECT_EQ(serverOf(" --server off"), "none");
    EXPECT_EQ(serverOf(""), "none");
    // Refused before anything runs: one line and the setup status.
    EXPECT_EQ(runGame("--headless --seconds 0.5 --prefs " + prefs + " --server http://h:1/path",
                      dir.path() / "bad.log"),
              3);
    EXPECT_NE(slurp(dir.path() / "bad.log").find("more than a host name and a port"),
              std::string::npos);
    EXPECT_EQ(
        runGame("--headless --seconds 0.5 --server http://127.0.0.1:9", dir.path() / "mem.log"), 3)
        << "without a preference file there is nowhere to keep the key";
    EXPECT_NE(slurp(dir.path() / "mem.log").find("--prefs"), std::string::npos);
}

}  // namespace
