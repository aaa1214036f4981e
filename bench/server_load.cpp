// A load test of the score server on loopback: records a pool of real replays with the game,
// starts duohop-server on a store of its own, and lets C clients (each a player with a key of
// its own) mix submissions and board reads for S seconds. With --kill-at T the server is
// killed with SIGKILL T seconds in and started again on the same store; at the end every
// submission the server acknowledged must still be there.
//
//   server_load [--clients 200] [--seconds 60] [--replays 300] [--replay-seconds 60]
//               [--kill-at T] [--db URL]
//
// Prints one line: latencies by kind (ms), requests, refusals, verified runs per second, and
// `lost=` (acknowledged runs missing after the restart; non-zero fails the run). Verified runs
// a second count until the last acknowledgement (the pool of replays may run out first). Before the
// load it times the verifier alone: CPU milliseconds per minute of game time.

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/Replay.h"
#include "server/api/Identity.h"
#include "server/verify/RunVerifier.h"

// Drives a child server process from one process full of threads. Eight recorder threads fill a
// shared pool of replays, the verifier is timed on some of them, and only then does the server
// start and report its port through its log. Client threads draw replays from the pool with an
// atomic counter, keep their samples to themselves and merge them under one mutex as they end. The
// main thread does the optional kill and restart, joins the clients, and asks the server for each
// acknowledged run before stopping it.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// A pid of -1 means there is no process to stop; a port of 0 means the server has not reported
// that it listens.
struct Server {
    pid_t pid = -1;
    int port = 0;
};

// Returns the port found in the log, not the argument, so the first start can pass 0 and learn the
// real one. Each start needs a log of its own: a "listening" line left by an earlier server would
// be taken for the new one's.
Server startServer(const std::string& db, const std::string& log, int port) {
    std::vector<std::string> args = {DUOHOP_SERVER_BINARY, "--db",  db,  "--port",
                                     std::to_string(port), "--log", log, "--no-rate-limits",
                                     "--threads",          "256"};
    if (geteuid() == 0) args.push_back("--allow-root");
    // These pointers lead into the strings of `args`, so `args` must be complete before this point
    // and outlive the spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Server s;
    if (posix_spawn(&s.pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return s;
    // Waits at most 600 × 50 ms = 30 s. The log is read from the top each round, and while it does
    // not exist yet the stream simply yields no lines.
    for (int i = 0; i < 600 && s.port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            // With exceptions off, a line that is half written or not JSON comes back as discarded
            // and is skipped; the next round reads it again.
            auto j = Json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.value("msg", "") == "listening") s.port = j.value("port", 0);
        }
    }
    return s;
}

// Waits until the process is gone, so a restart on the same port and store never overlaps with the
// old server. Resetting the pid makes a second call do nothing.
void stopServer(Server& s, int sig) {
    if (s.pid <= 0) return;
    ::kill(s.pid, sig);
    ::waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

// Takes a copy, so sorting leaves the caller's samples in their order; no samples give 0.
double pct(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With 10 values, q = 0.5 picks index 5 and q = 0.99 picks index 9 (9.9 cut down). The clamp
    // keeps q = 1 inside the vector.
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// A file that cannot be opened gives an empty string, which the users of the pool treat as no
// replay.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    // A `killAt` of -1 means the server is left running for the whole load.
    int clients = 200, seconds = 60, replayCount = 300, replaySeconds = 60, killAt = -1;
    std::string db;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--clients")
            clients = std::atoi(argv[i + 1]);
        else if (a == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        else if (a == "--replays")
            replayCount = std::atoi(argv[i + 1]);
        else if (a == "--replay-seconds")
            replaySeconds = std::atoi(argv[i + 1]);
        else if (a == "--kill-at")
            killAt = std::atoi(argv[i + 1]);
        else if (a == "--db")
            db = argv[i + 1];
        else {
            std::fprintf(stderr, "server_load: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // Each client is a thread, so the upper bound also limits the threads. Text that is not a
    // number becomes 0 in atoi and is turned away here too.
    if (clients < 1 || clients > 1000 || seconds < 1 || seconds > 600 || replayCount < 1 ||
        replayCount > 5000) {
        std::fprintf(stderr, "server_load: 1-1000 clients, 1-600 seconds, 1-5000 replays\n");
        return 2;
    }
    if (!server::initCrypto()) return 1;
    // mkdtemp writes the final name over the X's in place, so it needs a buffer it may change.
    std::string tmpl = (std::filesystem::temp_directory_path() / "duohop-load-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(tmpl.data());
    // Without --db the store lies in the temporary folder and goes with it at the end; a store
    // named by the caller is kept.
    if (db.empty()) db = (dir / "scores.db").string();

    // The pool of replays: the built-in players' runs, each seed once, recorded by the game.
    std::vector<std::string> replays(static_cast<size_t>(replayCount));
    {
        // Hands out each index once, so each slot of `replays` has a single writer and the vector,
        // already at full size, needs no lock.
        std::atomic<int> next{0};
        std::vector<std::thread> recorders;
        for (int t = 0; t < 8; ++t) {
            recorders.emplace_back([&] {
                const char* modes[] = {"human", "skilled", "novice"};
                for (int i; (i = next++) < replayCount;) {
                    std::string path = (dir / ("r" + std::to_string(i) + ".dhr")).string();
                    // Index 4, for example, plays "skilled" with seed 1004 and sends its output to
                    // record.log.4, so parallel recorders do not share a file.
                    std::string cmd =
                        std::string(DUOHOP_BINARY) + " --headless --autoplay=" + modes[i % 3] +
                        " --seed " + std::to_string(1000 + i) + " --run-seconds " +
                        std::to_string(replaySeconds) + " --record " + path + " > " +
                        (dir / "record.log").string() + "." + std::to_string(i) + " 2>&1";
                    // A failed recording leaves its slot empty; the run goes on with a smaller
                    // pool.
                    if (std::system(cmd.c_str()) == 0)
                        replays[static_cast<size_t>(i)] = readFile(path);
                }
            });
        }
        for (auto& t : recorders) t.join();
    }
    // Sums over the same replays, divided at the end: 600 game seconds and 1.5 CPU seconds would
    // give 1500 ms / 10 min = 150 ms per game minute.
    double gameSeconds = 0, cpuSeconds = 0;
    {
        // The verifier alone, in this process, one replay after another.
        for (size_t i = 0; i < std::min<size_t>(replays.size(), 40); ++i) {
            // A replay that does not decode, an empty slot included, is left out of both sums.
            auto r = engine::decodeReplay(replays[i]);
            if (!r.ok) continue;
            for (uint32_t k = 0; k < r.replay.frameCount(); ++k)
                gameSeconds += r.replay.frameSeconds(k);
            // std::clock counts the CPU time of the whole process. The recorders are joined and no
            // client runs yet, so the difference is the verifier's alone.
            std::clock_t c0 = std::clock();
            server::verifyReplay(replays[i], time(nullptr), DUOHOP_BENCH_ASSETS);
            cpuSeconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        }
    }

    const std::string log = (dir / "server.log").string();
    Server srv = startServer(db, log, 0);
    if (srv.port == 0) {
        // Returns without removing the folder, so the log named here can still be read.
        std::fprintf(stderr, "server_load: the server did not start (%s)\n", log.c_str());
        return 1;
    }
    // The clients keep using this number, so a restarted server has to come back on the same port.
    const int port = srv.port;

    // Guards the three vectors below and `errorKinds`; the counters are atomic and need no lock.
    std::mutex m;
    std::vector<double> submitMs, readMs;
    std::vector<std::string> acked;
    std::atomic<int> nextReplay{0}, errors{0}, refused{0}, accepted{0};
    std::atomic<long> requests{0};
    // When the last submission was acknowledged: the pool of replays may run out before the
    // end, so throughput is counted over the time there was something to verify.
    std::atomic<long long> lastAcceptMs{0};
    std::map<std::string, int> errorKinds;  // what failed: a status, or the client's error
    // An empty result means no HTTP answer came at all, as while the server is down, so the
    // client's own error is recorded instead of a status.
    auto noteError = [&](const httplib::Result& res) {
        ++errors;
        std::string kind = res ? "status " + std::to_string(res->status)
                               : "client " + httplib::to_string(res.error());
        std::lock_guard lock(m);
        ++errorKinds[kind];
    };
    // The deadline is checked between requests, so one still under way can carry the run past it.
    const auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // `c` is captured by value because the loop changes it. The rest is captured by reference
        // and stays alive until the threads are joined.
        threads.emplace_back([&, c] {
            // Seeded with the client's number, so each client draws the same sequence of choices
            // in every run.
            std::mt19937 rng(static_cast<unsigned>(c));
            server::KeyPair key = server::makeKeyPair();
            const std::string id = server::playerIdOf(key.publicKey);
            bool registered = false;
            httplib::Client http("127.0.0.1", port);
            http.set_connection_timeout(5, 0);
            http.set_read_timeout(60, 0);
            // Private to the thread, so clients do not wait for each other's lock while latencies
            // are being measured.
            std::vector<double> mySubmit, myRead;
            std::vector<std::string> myAcked;
            while (Clock::now() < end) {
                // Taken before the body is built, so a submission's latency includes hashing,
                // encoding and signing on the client.
                auto t0 = Clock::now();
                // A client neither submits nor reads until its registration is accepted. It
                // retries every 200 ms with a fresh timestamp, and these requests are left out of
                // the latencies.
                if (!registered) {
                    const std::string name = "Load " + std::to_string(c);
                    // Read once, because the signed message and the body must carry the same
                    // timestamp.
                    long long now = time(nullptr);
                    Json body = {{"public_key", server::toBase64(key.publicKey)},
                                 {"name", name},
                                 {"timestamp", now},
                                 {"signature", server::toBase64(server::sign(
                                                   key, server::registerMessage(name, now)))}};
                    auto res = http.Post("/v1/players", body.dump(), "application/json");
                    ++requests;
                    if (res && res->status == 200)
                        registered = true;
                    else {
                        noteError(res);
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    }
                    continue;
                }
                // About one request in four is a submission; the others are board reads.
                if (rng() % 4 == 0) {
                    // The shared counter gives each replay to one client, once. An empty slot or a
                    // spent pool sends the client back to draw again.
                    int i = nextReplay++;
                    if (i >= static_cast<int>(replays.size()) ||
                        replays[static_cast<size_t>(i)].empty())
                        continue;
                    const std::string& bytes = replays[static_cast<size_t>(i)];
                    // The hash of the raw replay bytes serves as the run's id: it is signed with
                    // the player's id here and looked up again after the load.
                    const std::string runId = server::sha256Hex(bytes);
                    Json body = {{"player_id", id},
                                 {"replay", server::toBase64(bytes)},
                                 {"signature", server::toBase64(server::sign(
                                                   key, server::runMessage(id, runId)))}};
                    auto res = http.Post("/v1/runs", body.dump(), "application/json");
                    ++requests;
                    // Only a 200 makes the run one that must be found at the end.
                    if (res && res->status == 200) {
                        ++accepted;
                        long long at = std::chrono::duration_cast<std::chrono::milliseconds>(
                                           Clock::now() - start)
                                           .count();
                        for (long long seen = lastAcceptMs.load();
                             at > seen && !lastAcceptMs.compare_exchange_weak(seen, at);) {
                        }
                        myAcked.push_back(runId);
                        mySubmit.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    } else if (res && res->status < 500) {
                        // Any other answer below 500 is counted as a refusal, not an error, and
                        // the client goes on without a pause.
                        ++refused;
                    } else {
                        noteError(res);
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                } else {
                    const std::string path = rng() % 2 ? "/v1/boards/all?top=10"
                                                       : "/v1/boards/all/around/" + id + "?n=3";
                    auto res = http.Get(path.c_str());
                    ++requests;
                    // A 404 is a served read too: clients ask for the rows around themselves even
                    // before one of their runs was accepted.
                    if (res && (res->status == 200 || res->status == 404))
                        myRead.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    else {
                        noteError(res);
                        // The pause keeps clients from spinning on failed connections while the
                        // server is down.
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                }
            }
            std::lock_guard lock(m);
            submitMs.insert(submitMs.end(), mySubmit.begin(), mySubmit.end());
            readMs.insert(readMs.end(), myRead.begin(), myRead.end());
            acked.insert(acked.end(), myAcked.begin(), myAcked.end());
        });
    }
    bool killed = false;
    if (killAt >= 0 && killAt < seconds) {
        std::this_thread::sleep_until(start + std::chrono::seconds(killAt));
        // SIGKILL cannot be caught, so the server gets no chance to finish its writes; what it
        // acknowledged must already be in the store.
        stopServer(srv, SIGKILL);
        killed = true;
        srv = startServer(db, log + ".after", port);
        // The run continues: with no server to answer, the check below counts each acknowledged
        // run as lost.
        if (srv.port == 0) std::fprintf(stderr, "server_load: the server did not come back\n");
    }
    // After the joins no client touches the vectors or `errorKinds`, so they are read without the
    // lock from here on.
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Every acknowledged run must be in the store, also after a kill.
    int lost = 0;
    {
        httplib::Client http("127.0.0.1", port);
        for (const std::string& runId : acked) {
            auto res = http.Get(("/v1/runs/" + runId).c_str());
            // No answer counts as lost, just like a status other than 200.
            if (!res || res->status != 200) ++lost;
        }
    }
    stopServer(srv, SIGTERM);
    std::printf(
        "load clients=%d seconds=%.1f requests=%ld errors=%d refused=%d accepted=%d "
        "verified_per_s=%.1f "
        "submit_ms p50=%.1f p99=%.1f read_ms p50=%.2f p99=%.2f verify_cpu_ms_per_game_min=%.1f "
        "killed=%s "
        "acked=%zu lost=%d\n",
        clients, elapsed, requests.load(), errors.load(), refused.load(), accepted.load(),
        accepted.load() / elapsed, pct(submitMs, 0.5), pct(submitMs, 0.99), pct(readMs, 0.5),
        pct(readMs, 0.99), gameSeconds > 0 ? cpuSeconds * 1000 / (gameSeconds / 60) : 0.0,
        killed ? "yes" : "no", acked.size(), lost);
    for (const auto& [kind, n] : errorKinds) std::printf("  errors: %d x %s\n", n, kind.c_str());
    // Comes after the server has stopped, since its log and the default store lie in this folder.
    std::filesystem::remove_all(dir);
    return lost == 0 ? 0 : 1;
}
