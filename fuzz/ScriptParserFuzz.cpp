// Scripts from anywhere: the parser either accepts events in time order or names one bad
// line in a message that is safe to print. The clock lines of an accepted script are played
// on a wall clock, and each date it reaches goes where a report's date would (UBSan traps
// any overflow on the way).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "game/ui/LeaderboardLayer.h"
#include "platform/app/Script.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/time/WallClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::ScriptParseResult r = engine::parseScript(text, "fuzz.txt");
    if (!r.ok) {
        if (r.line <= 0 || !r.script.events.empty()) std::abort();
        fuzzsupport::requirePrintable(r.message(), 600);
        return 0;
    }
    double previous = 0.0;
    engine::WallClock clock([] { return engine::WallClock::ticksOf(2026, 1, 1); });
    engine::LocalGamesServices::Options options;
    options.playerName = "fuzz";
    options.now = [&clock] { return clock.now(); };
    engine::LocalGamesServices games(std::move(options));
    games.authenticate(nullptr);
    for (const engine::ScriptEvent& e : r.script.events) {
        if (!(e.time >= previous) || e.time > 1e7) std::abort();
        previous = e.time;
        if (e.verb != engine::ScriptVerb::Clock) continue;
        clock.shift(e.seconds);
        games.reportScore("fuzz", 1, nullptr);
    }
    games.loadTopScores("fuzz", 1 << 20, [](bool, std::vector<engine::LeaderboardEntry> rows) {
        for (const engine::LeaderboardEntry& row : rows)
            if (game::LeaderboardLayer::dateText(row.reportedAt).empty()) std::abort();
    });
    return 0;
}
