// A score file of arbitrary bytes, or a sound one with arbitrary rows: opening never crashes,
// and every row it yields goes through what the leaderboard does with it (ordering, the date
// and the player's cell), where UBSan traps any overflow. A report then either lands or
// leaves a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "game/ui/LeaderboardLayer.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/services/sqlite/SqliteScoreStore.h"
#include "platform/time/WallClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string dir = fuzzsupport::scratchDir() + "/scores";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directory(dir);
    const std::string path = fuzzsupport::writeScratch("scores/prefs.scores.db", data, size);

    auto store = engine::SqliteScoreStore::open(path, nullptr, /*warnOnStderr=*/false);
    if (!store) std::abort();
    const size_t rows = store->rows().size();
    std::vector<std::string> boards;
    for (const engine::ScoreRow& row : store->rows()) boards.push_back(row.leaderboard);

    engine::WallClock clock([] { return engine::WallClock::ticksOf(2026, 1, 1); });
    engine::LocalGamesServices::Options options;
    options.scores = std::move(store);
    options.playerName = "fuzz";
    options.now = [&clock] { return clock.now(); };
    engine::LocalGamesServices games(std::move(options));
    games.authenticate(nullptr);  // publishes the waiting rows: a write to the file
    boards.push_back("fuzz");
    for (const std::string& board : boards) {
        games.loadTopScores(board, 1 << 20, [](bool, std::vector<engine::LeaderboardEntry> best) {
            for (const engine::LeaderboardEntry& row : best) {
                if (game::LeaderboardLayer::dateText(row.reportedAt).empty()) std::abort();
                fuzzsupport::requirePrintable(
                    game::LeaderboardLayer::playerText(row.player, row.currentPlayer), 600);
            }
        });
    }
    games.reportScore("fuzz", INT64_MAX, nullptr);
    if (games.scores().rows().size() != rows + 1) std::abort();
    return 0;
}
