// The rank queries of the score server at scale: loads a board of synthetic entries into each
// store and times a player's rank and the rows around them (p50, p99, max over random players).
//
//   server_rank [--entries N] [--queries Q] [--sqlite FILE] [--postgres URL]
//
// Default: 10,000,000 entries, 2000 queries of each kind, SQLite in a temporary folder of its
// own; PostgreSQL only when a URL is given (tests/server/pg_fixture.sh starts one).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "server/store/BoardStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the same timed queries against one store or two. `main` settles the options and the SQLite
// file, then calls `run` per store; `run` fills the board if needed, times each query on its own
// and passes the samples to `stats`. The random ids start from a fixed seed, so both stores are
// asked about the same players. Errors thrown on the way end in `main`, which removes its
// temporary folder either way.
struct Stats {
    double p50, p99, max;
};

// Needs at least one sample. `run` ensures it: `main` demands one query or more, and the first one
// also times the top rows.
Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        // With 2000 samples, q = 0.99 reads index 1980; the clamp keeps q = 1 on the last one.
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
    };
    return {at(0.5), at(0.99), ms.back()};
}

void run(const char* name, const std::string& url, long long entries, int queries) {
    server::BoardStore store(server::openSqlDatabase(url), 2);
    const std::string board = "bench";
    auto t0 = Clock::now();
    // A board that already holds the wanted number of entries is used as it stands, so a kept
    // store skips the load and load_s then covers only the count.
    if (store.entries(board) != entries) store.loadSynthetic(board, entries, 2000);
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long long> pick(1, entries);
    std::vector<double> rank, around, top;
    for (int i = 0; i < queries; ++i) {
        // Drawn from syn1 up to syn followed by `entries`; these must be the ids the loaded board
        // uses, or the check below reports them.
        const std::string id = "syn" + std::to_string(pick(rng));
        auto a = Clock::now();
        auto me = store.standing(board, id);
        // One clock reading ends the rank query and starts the next, so the two timings do not
        // overlap.
        auto b = Clock::now();
        auto rows = store.around(board, id, 3);
        auto c = Clock::now();
        // Even the first or last player has three neighbours on one side, which with the player's
        // own row makes four.
        if (!me || rows.size() < 4)
            std::fprintf(stderr, "server_rank: %s has no row\n", id.c_str());
        rank.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        around.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        // Every tenth round, starting with round 0: 2000 queries give 200 samples.
        if (i % 10 == 0) {
            auto d = Clock::now();
            store.top(board, 10);
            top.push_back(std::chrono::duration<double, std::milli>(Clock::now() - d).count());
        }
    }
    Stats r = stats(rank), n = stats(around), t = stats(top);
    std::printf(
        "%s entries=%lld load_s=%.1f rank_ms p50=%.3f p99=%.3f max=%.3f around3_ms p50=%.3f "
        "p99=%.3f "
        "max=%.3f top10_ms p50=%.3f p99=%.3f\n",
        name, entries, loadSeconds, r.p50, r.p99, r.max, n.p50, n.p99, n.max, t.p50, t.p99);
}

}  // namespace

int main(int argc, char** argv) {
    long long entries = 10'000'000;
    int queries = 2000;
    std::string sqlite, postgres;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--entries"))
            entries = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--queries"))
            queries = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--sqlite"))
            sqlite = argv[i + 1];
        else if (!std::strcmp(argv[i], "--postgres"))
            postgres = argv[i + 1];
        else {
            std::fprintf(stderr, "server_rank: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // Ten entries are enough for the top 10 and for three neighbours of any player.
    if (entries < 10 || queries < 1) {
        std::fprintf(stderr, "server_rank: --entries takes at least 10, --queries at least 1\n");
        return 2;
    }
    std::filesystem::path tmp;
    // `tmp` stays empty when the caller names a file, and the clean-up tests it, so that file is
    // kept for another run.
    if (sqlite.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "duohop-rank-XXXXXX").string();
        tmp = mkdtemp(tmpl.data());
        sqlite = (tmp / "rank.db").string();
    }
    try {
        run("sqlite", sqlite, entries, queries);
        if (!postgres.empty()) run("postgresql", postgres, entries, queries);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_rank: %s\n", e.what());
        if (!tmp.empty()) std::filesystem::remove_all(tmp);
        return 1;
    }
    if (!tmp.empty()) std::filesystem::remove_all(tmp);
    return 0;
}
