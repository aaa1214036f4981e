// Crash trials for the preference store: runs the real game headless, by turns on scripted
// game overs, with the novice built-in player (who falls, so every run ends in a game over
// that stores a higher bonus balance and often a new best), and buying every ball kit in the
// kit chooser and every neon kit in the flat shop, kills it with SIGKILL at random moments or
// right after the store's rollback journal appears, and after every trial checks the file as
// the next launch would find it:
//   - PRAGMA integrity_check is "ok", and the file is never moved aside as damaged;
//   - no stored value ever goes down (but the balance and the current kits while buying), and
//     no stored key disappears;
//   - a kit's unlock and its price are never seen apart: the balance plus the price of every
//     unlocked kit stays what the harness funded;
//   - a run that was not killed stored everything it set: the scripted runs' how-to-play
//     counter moved by exactly their game overs, the novice's bonus balance by exactly the
//     bonus it reported, its best score to the best it reported, and the buyer owns every kit.
// One process at a time; everything lives in a fresh temporary folder of its own.
//
//   duohop_crashtrials --game build/release/duohop [--trials N] [--seed S] [--keep]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Game overs per run: each leaves the how-to-play screen once (one flush of its counter)
/// and ends in a game over (the bonus balance and maybe the best score, one flush each).
constexpr int kCycles = 4;
constexpr double kCycleSeconds = 9.5;
constexpr const char* kCounter = "how_2_play_count";
constexpr const char* kBonus = "bonus_score1";
constexpr const char* kBest = "best_score1";
/// Novice runs per launch; each ends in a fall within a minute or two of game time.
constexpr int kNoviceRuns = 3;
/// The kits bought: six of each kind, kit 0 always owned. Ball kits are bought in the chooser,
/// neon kits in the flat shop it opens.
constexpr int kKits = 6;
struct KitKind {
    const char* unlockPrefix;
    const char* current;
    int price;
};
constexpr KitKind kBallKits{"cart_ball_kit5", "current_ball_kit5", 100};
constexpr KitKind kNeonKits{"cart_neon_kit", "current_neon_kit", 10};
constexpr KitKind kKinds[] = {kBallKits, kNeonKits};
constexpr double kBuySeconds = 5.0;

enum class Workload { Scripted, Novice, Purchases };

struct Config {
    std::string game;
    int trials = 300;
    unsigned seed = 1;
    bool keep = false;
};

using Values = std::map<std::string, long long>;

struct Check {
    bool ok = true;
    std::string why;
    Values values;
};

std::string scriptText() {
    std::string s;
    char line[128];
    for (int c = 0; c < kCycles; ++c) {
        const double t = c * kCycleSeconds + 0.5;
        std::snprintf(line, sizeof line,
                      "%.2f press PlayButton\n%.2f press How2PlayPlayButton\n"
                      "%.2f press GameOverHomeButton\n",
                      t, t + 0.5, t + 8.5);
        s += line;
    }
    return s;
}

/// Opens the chooser from the home screen and taps every locked ball kit in turn (each tap
/// buys one: the unlock is set, then the lower balance saved), wears kit 0 again, then does the
/// same with the neon kits in the flat shop (whose unlock flushes twice before the price).
std::string purchaseScript() {
    std::string s = "0.30 press HomeCartButton\n";
    char line[96];
    double t = 0.5;
    for (int kit = 1; kit <= kKits; ++kit, t += 0.3) {
        std::snprintf(line, sizeof line, "%.2f tap3d BallPanel_%d_Bg\n", t, kit % kKits);
        s += line;
    }
    std::snprintf(line, sizeof line, "%.2f tap3d ChooserNeonButton\n", t);
    s += line;
    for (int kit = 1; kit <= kKits; ++kit) {
        t += 0.3;
        std::snprintf(line, sizeof line, "%.2f press NeonKit_%d\n", t, kit % kKits);
        s += line;
    }
    return s;
}

/// Opens the file as the next launch would (a hot journal is rolled back here) and reads it.
Check inspect(const std::string& db) {
    Check c;
    if (!fs::exists(db)) return c;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        c.ok = false;
        c.why = std::string("cannot open: ") + sqlite3_errmsg(h);
        sqlite3_close_v2(h);
        return c;
    }
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* s = nullptr;
    std::string integrity;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            integrity += t ? reinterpret_cast<const char*>(t) : "";
        }
    }
    sqlite3_finalize(s);
    if (integrity != "ok") {
        c.ok = false;
        c.why = "integrity_check: " + (integrity.empty() ? sqlite3_errmsg(h) : integrity);
    } else if (sqlite3_prepare_v2(h, "SELECT key, value FROM prefs", -1, &s, nullptr) ==
               SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(s, 0);
            c.values[k ? reinterpret_cast<const char*>(k) : ""] = sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
    }
    // No prefs table yet: killed before the first commit; an empty store is fine.
    sqlite3_close_v2(h);
    return c;
}

/// Writes `values` into the file between runs (creating it as the game would), in one
/// transaction; a negative value deletes the key.
bool setValues(const std::string& db, const std::map<std::string, long long>& values) {
    sqlite3* h = nullptr;
    bool ok = sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    if (ok) sqlite3_busy_timeout(h, 5000);
    ok = ok && sqlite3_exec(h,
                            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value "
                            "INTEGER NOT NULL); BEGIN",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto& [key, value] : values) {
        sqlite3_stmt* s = nullptr;
        const char* sql = value < 0 ? "DELETE FROM prefs WHERE key = ?1"
                                    : "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
        ok = ok && sqlite3_prepare_v2(h, sql, -1, &s, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (value >= 0) sqlite3_bind_int64(s, 2, value);
            ok = sqlite3_step(s) == SQLITE_DONE;
        }
        sqlite3_finalize(s);
    }
    ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(h);
    return ok;
}

std::string kitKey(const KitKind& kind, long long kit) {
    return kind.unlockPrefix + std::to_string(kit);
}

pid_t startGame(const Config& cfg, const std::string& dir, Workload work, unsigned seed) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = ::open((dir + "/game.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int log = ::open((dir + "/game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) dup2(out, 1);
    if (log >= 0) dup2(log, 2);
    const std::string prefs = dir + "/prefs.db";
    const bool buying = work == Workload::Purchases;
    const std::string script = dir + (buying ? "/buy.txt" : "/script.txt");
    const std::string seconds = std::to_string(buying ? kBuySeconds : kCycles * kCycleSeconds);
    const std::string seedText = std::to_string(seed), runs = std::to_string(kNoviceRuns);
    const char* game = cfg.game.c_str();
    if (work != Workload::Novice) {
        execl(game, game, "--headless", "--script", script.c_str(), "--seconds", seconds.c_str(),
              "--seed", seedText.c_str(), "--prefs", prefs.c_str(), static_cast<char*>(nullptr));
    } else {
        execl(game, game, "--headless", "--autoplay=novice", "--runs", runs.c_str(),
              "--run-seconds", "600", "--seed", seedText.c_str(), "--prefs", prefs.c_str(),
              static_cast<char*>(nullptr));
    }
    _exit(127);
}

/// The `"key":N` integer of one JSON line, or -1.
long long field(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 3);
}

/// What the novice reported: the bonus balance after its last run (each run line carries the
/// balance it ended with), and its best score.
void noviceReport(const std::string& file, long long& bonus, long long& best, int& runs) {
    std::ifstream in(file);
    bonus = 0, best = 0, runs = 0;
    for (std::string line; std::getline(in, line);) {
        if (field(line, "run") < 0) continue;
        ++runs;
        bonus = field(line, "bonus");
        best = std::max(best, field(line, "score"));
    }
}

/// Waits for the `nth` creation of the journal, then kills at once (or a few microseconds
/// later, to land inside the commit). False, with `status` set, when the game ended first.
bool killOnJournal(pid_t pid, int inotify, int nth, int delayUs, int& status) {
    int seen = 0;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        pollfd p{inotify, POLLIN, 0};
        const int ready = poll(&p, 1, 5);
        if (ready > 0) {
            const ssize_t n = read(inotify, buf, sizeof buf);
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                if (ev->len && std::strcmp(ev->name, "prefs.db-journal") == 0 && ++seen == nth) {
                    if (delayUs > 0) {
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
                        while (std::chrono::steady_clock::now() < until) {
                        }
                    }
                    kill(pid, SIGKILL);
                    return true;
                }
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Config cfg;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--game")
            cfg.game = next();
        else if (a == "--trials")
            cfg.trials = std::atoi(next().c_str());
        else if (a == "--seed")
            cfg.seed = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--keep")
            cfg.keep = true;
        else {
            std::fprintf(stderr, "usage: %s --game PATH [--trials N] [--seed S] [--keep]\n",
                         argv[0]);
            return 2;
        }
    }
    if (cfg.game.empty() || cfg.trials < 1) {
        std::fprintf(stderr, "crashtrials: --game PATH is required, --trials at least 1\n");
        return 2;
    }

    std::string tmpl = (fs::temp_directory_path() / "duohop-crash-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("crashtrials: mkdtemp");
        return 2;
    }
    const std::string dir = tmpl, db = dir + "/prefs.db";
    std::ofstream(dir + "/script.txt") << scriptText();
    std::ofstream(dir + "/buy.txt") << purchaseScript();

    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0 || inotify_add_watch(inotify, dir.c_str(), IN_CREATE) < 0) {
        std::perror("crashtrials: inotify");
        return 2;
    }

    std::mt19937 rng(cfg.seed);
    Values last;
    int onJournal = 0, atRandom = 0, finished = 0, hotJournals = 0, failures = 0;
    // A run takes about this long; random kills fall anywhere in it, and some after it.
    double runWall[3] = {0.3, 0.3, 0.3};
    int kitsBought = 0;
    for (int t = 0; t < cfg.trials; ++t) {
        const bool journalMode = t % 2 == 0;
        const Workload work = static_cast<Workload>(t % 6 / 2);
        // The harness writes only between runs. The how-to-play screen shows only while its
        // counter is below 6; keep it low so every scripted cycle passes through it.
        std::map<std::string, long long> reset;
        if (last.count(kCounter) && last[kCounter] > 6 - kCycles) reset[kCounter] = 0;
        // A buyer starts with every kit locked and a balance that pays for all of them, plus a
        // little that cannot pay for one more.
        long long funded = 0;
        if (work == Workload::Purchases) {
            funded = std::uniform_int_distribution<int>(0, kNeonKits.price - 1)(rng);
            for (const KitKind& kind : kKinds) {
                funded += (kKits - 1) * kind.price;
                reset[kind.current] = -1;
                for (int kit = 1; kit < kKits; ++kit) reset[kitKey(kind, kit)] = -1;
            }
            reset[kBonus] = funded;
        }
        if (!reset.empty()) {
            if (!setValues(db, reset)) {
                std::fprintf(stderr, "crashtrials: cannot prepare the preference file\n");
                return 2;
            }
            for (const auto& [key, value] : reset) {
                if (value < 0)
                    last.erase(key);
                else
                    last[key] = value;
            }
        }
        // Drain events of the previous trial and of the reset.
        char drain[4096];
        while (read(inotify, drain, sizeof drain) > 0) {
        }
        const int w = static_cast<int>(work);
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = startGame(cfg, dir, work, cfg.seed + static_cast<unsigned>(t));
        bool reaped = false;
        int status = 0;
        if (journalMode) {
            // Scripted: the counter and the balance per cycle; novice: the balance and the best
            // per run; buyer: one save per kit bought and one per kit worn again.
            const int flushes = work == Workload::Scripted ? 2 * kCycles
                                : work == Workload::Novice ? 2 * kNoviceRuns
                                                           : 2 * kKits;
            const int nth = std::uniform_int_distribution<int>(1, flushes)(rng);
            const int delay = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                                  ? std::uniform_int_distribution<int>(1, 400)(rng)
                                  : 0;
            reaped = !killOnJournal(pid, inotify, nth, delay, status);
        } else {
            const double at = std::uniform_real_distribution<double>(0.0, runWall[w] * 1.1)(rng);
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            kill(pid, SIGKILL);
        }
        if (!reaped) waitpid(pid, &status, 0);
        const bool wasKilled = !reaped && WIFSIGNALED(status);
        if (!wasKilled) {
            // Finished on its own: it must have succeeded, and it tells how long a run takes.
            runWall[w] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            ++finished;
        } else {
            journalMode ? ++onJournal : ++atRandom;
        }
        hotJournals += fs::exists(db + "-journal");

        Check c = inspect(db);
        auto fail = [&](const std::string& why) {
            ++failures;
            std::fprintf(
                stderr, "crashtrials: trial %d (%s): %s\n", t + 1,
                wasKilled ? (journalMode ? "killed at a journal" : "killed at random") : "finished",
                why.c_str());
        };
        if (!c.ok) fail(c.why);
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                fail("the file was moved aside as damaged: " + entry.path().string());
        for (const auto& [key, value] : last) {
            auto it = c.values.find(key);
            const bool spends =
                work == Workload::Purchases &&
                (key == kBonus || key == kBallKits.current || key == kNeonKits.current);
            if (it == c.values.end())
                fail("stored key " + key + " disappeared");
            else if (it->second < value && !spends)
                fail(key + " went down from " + std::to_string(value) + " to " +
                     std::to_string(it->second));
        }
        auto value = [](const Values& v, const char* key) {
            auto it = v.find(key);
            return it == v.end() ? 0LL : it->second;
        };
        const long long before = value(last, kCounter), after = value(c.values, kCounter);
        if (!wasKilled) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (code != 0) fail("the game exited with status " + std::to_string(code));
        }
        if (work == Workload::Purchases) {
            long long paid = 0;
            std::string owns;
            for (const KitKind& kind : kKinds) {
                int owned = 0;
                for (int kit = 1; kit < kKits; ++kit)
                    owned += value(c.values, kitKey(kind, kit).c_str()) != 0;
                paid += owned * kind.price;
                owns += " " + std::to_string(owned) + " " + kind.unlockPrefix + "*";
                const long long current = value(c.values, kind.current);
                if (current != 0 && (current < 0 || current >= kKits ||
                                     value(c.values, kitKey(kind, current).c_str()) == 0))
                    fail(std::string(kind.current) + " " + std::to_string(current) +
                         " is not owned");
                if (!wasKilled && owned != kKits - 1)
                    fail("a whole run bought" + owns + " of " + std::to_string(kKits - 1));
                kitsBought += owned;
            }
            const long long bonus = value(c.values, kBonus);
            if (bonus + paid != funded)
                fail("a kit's unlock and its price were seen apart: owns" + owns +
                     " and a balance of " + std::to_string(bonus) + " from " +
                     std::to_string(funded));
        } else if (work == Workload::Scripted) {
            if (!wasKilled && after != before + kCycles)
                fail(std::string(kCounter) + " is " + std::to_string(after) +
                     " after a whole run from " + std::to_string(before) + "; expected " +
                     std::to_string(before + kCycles));
            if (after > before + kCycles)
                fail(std::string(kCounter) + " rose by more than one run's game overs");
        } else if (!wasKilled) {
            long long bonus = 0, best = 0;
            int runs = 0;
            noviceReport(dir + "/game.out", bonus, best, runs);
            const long long wantBonus = bonus;
            const long long wantBest = std::max(value(last, kBest), best);
            if (runs != kNoviceRuns) fail("the novice reported " + std::to_string(runs) + " runs");
            if (value(c.values, kBonus) != wantBonus)
                fail(std::string(kBonus) + " is " + std::to_string(value(c.values, kBonus)) +
                     "; the last run ended with a balance of " + std::to_string(bonus) + " (from " +
                     std::to_string(value(last, kBonus)) + ")");
            if (value(c.values, kBest) != wantBest)
                fail(std::string(kBest) + " is " + std::to_string(value(c.values, kBest)) +
                     "; expected " + std::to_string(wantBest));
        }
        if (failures > 20) break;
        if (c.ok) last = c.values;
    }

    std::printf(
        "{\"trials\":%d,\"killedAtJournal\":%d,\"killedAtRandom\":%d,\"finished\":%d,"
        "\"hotJournals\":%d,\"kitsBought\":%d,\"failures\":%d,\"bonus\":%lld,"
        "\"best\":%lld}\n",
        onJournal + atRandom + finished, onJournal, atRandom, finished, hotJournals, kitsBought,
        failures, last.count(kBonus) ? last[kBonus] : 0LL, last.count(kBest) ? last[kBest] : 0LL);
    close(inotify);
    if (!cfg.keep)
        fs::remove_all(dir);
    else
        std::fprintf(stderr, "crashtrials: kept %s\n", dir.c_str());
    return failures ? 1 : 0;
}
