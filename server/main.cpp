// duohop-server: the score server. Players' runs arrive as signed replays; each is re-simulated
// under the game's own rules and only the score it really reaches is ranked.

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "platform/assets/AssetPath.h"
#include "server/api/Api.h"
#include "server/api/Identity.h"
#include "server/api/Log.h"
#include "server/store/BoardStore.h"
#include "server/verify/VerifierPool.h"

#ifndef DUOHOP_DEFAULT_ASSETS
#define DUOHOP_DEFAULT_ASSETS ""
#endif
#ifndef DUOHOP_INSTALLED_ASSETS
#define DUOHOP_INSTALLED_ASSETS "../share/duohop/assets"
#endif

namespace {

// The defaults and exit codes in this text are written by hand; the values in force are in
// `ServerOptions`, `parse` and `main`, so change them together.
constexpr const char* kHelp = R"(usage: duohop-server [options]

  --db URL            the store: a SQLite file (default duohop-scores.db, created when missing)
                      or a PostgreSQL URL (postgresql://user@host/dbname)
  --host ADDR         address to listen on (default 127.0.0.1)
  --port N            port (default 8750; 0 picks a free one, printed on the first log line)
  --threads N         connections served at once (default: 4 a core, at least 64)
  --verifiers N       replays re-simulated at once, each in a process of its own (default: the cores)
  --assets DIR        the game's assets, which verification builds its scene from (default: the
                      game's own, as the game finds them)
  --cors-origin ORIG  an origin the browser build is served from (repeatable; default any)
  --no-rate-limits    serve every request (load tests on a private machine)
  --log FILE          append the logs (one JSON object a line) to FILE instead of stderr
  --review N          print the newest N runs kept for review, one JSON object a line, and exit
  --allow-root        run as root anyway (the server should run as a user of its own)
  --help              this text

SIGTERM or SIGINT stops accepting connections and finishes the requests already taken.
Exit status: 0 after a clean stop, 2 for bad options, 3 when the store cannot be opened,
4 when the port cannot be bound.
)";

/// The library listens with a backlog of 5, which a burst of new clients overflows (each one
/// dropped then waits a second for its connection to be retried); its socket is its own, so a
/// subclass widens the backlog once it is bound.
class HttpServer : public httplib::Server {
public:
    void widenBacklog(int n) { ::listen(svr_sock_, n); }
};

// Some defaults mean "not given" and are settled in `main`. `threads` and `verifiers` use 0, which
// `parse` does not accept from the user, and `review` uses -1 because 0 is a valid count. Empty
// `origins` leaves the API's own default in place.
struct ServerOptions {
    std::string db = "duohop-scores.db";
    std::string host = "127.0.0.1";
    int port = 8750;
    int threads = 0;
    int verifiers = 0;
    std::string assets;
    std::vector<std::string> origins;
    bool rateLimits = true;
    std::string logPath;
    int review = -1;
    bool allowRoot = false;
};

// The whole string must be a number: "12x" stops before the end, and an empty string, a leading
// space or a plus sign is an error, as is a value too big for int. `out` may already hold an
// out-of-range value when this returns false, so the caller must not use it.
bool parseInt(const char* s, int lo, int hi, int& out) {
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

/// Parses argv; prints the problem and returns false for anything it does not know.
bool parse(int argc, char** argv, ServerOptions& o, bool& help) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read it as an
        // option. Whatever follows is taken as the value, even if it starts with dashes.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "duohop-server: " << name << " needs a value\n";
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        // Help is only noted here and parsing goes on, so an unknown option after it still fails.
        // When an option is repeated the last value wins, except for --cors-origin, which collects
        // them.
        if (a == "--help" || a == "-h")
            help = true;
        else if (a == "--no-rate-limits")
            o.rateLimits = false;
        else if (a == "--allow-root")
            o.allowRoot = true;
        else if (a == "--db") {
            if (!(v = value("--db"))) return false;
            o.db = v;
        } else if (a == "--host") {
            if (!(v = value("--host"))) return false;
            o.host = v;
        } else if (a == "--assets") {
            if (!(v = value("--assets"))) return false;
            o.assets = v;
        } else if (a == "--log") {
            if (!(v = value("--log"))) return false;
            o.logPath = v;
        } else if (a == "--cors-origin") {
            if (!(v = value("--cors-origin"))) return false;
            o.origins.emplace_back(v);
        } else if (a == "--port" || a == "--threads" || a == "--verifiers" || a == "--review") {
            if (!(v = value(a.c_str()))) return false;
            int* target = a == "--port"        ? &o.port
                          : a == "--threads"   ? &o.threads
                          : a == "--verifiers" ? &o.verifiers
                                               : &o.review;
            // Gives 0 to 65535 for --port, 1 to 1000 for --threads and --verifiers, and 0 to 1000
            // for --review.
            const int lo = (a == "--threads" || a == "--verifiers") ? 1 : 0;
            const int hi = a == "--port" ? 65535 : 1000;
            if (!parseInt(v, lo, hi, *target)) {
                std::cerr << "duohop-server: " << a << " takes a whole number from " << lo << " to "
                          << hi << "\n";
                return false;
            }
        } else {
            std::cerr << "duohop-server: unknown option '" << a.substr(0, 80) << "' (see --help)\n";
            return false;
        }
    }
    return true;
}

}  // namespace

// Runs in a fixed order: options, then the checks that can refuse to start, the store, the
// verifiers, the port, and last the serving loop. Each failure returns its own exit status before
// any request is served.
int main(int argc, char** argv) {
    // The worker mode is tested before `parse`, which does not know this option and would refuse
    // it. A worker therefore also skips the root check, the log and the store.
    if (argc >= 2 && std::strcmp(argv[1], "--verify-worker") == 0)
        return server::runVerifyWorker(argc >= 4 ? argv[3] : "");
    ServerOptions o;
    bool help = false;
    if (!parse(argc, argv, o, help)) return 2;
    if (help) {
        std::cout << kHelp;
        return 0;
    }
    // The effective user is what counts. Help is answered above, so root can still read it.
    if (geteuid() == 0 && !o.allowRoot) {
        std::cerr << "duohop-server: refusing to run as root: start it as a user of its own (the "
                     "systemd unit "
                     "does), or pass --allow-root\n";
        return 2;
    }
    if (!server::initCrypto()) {
        std::cerr << "duohop-server: libsodium cannot start\n";
        return 3;
    }
    std::FILE* logFile = stderr;
    // "a" keeps the lines of earlier runs, and "e" closes the file on exec, so a program started
    // from this one does not inherit the log.
    if (!o.logPath.empty() && !(logFile = std::fopen(o.logPath.c_str(), "ae"))) {
        std::cerr << "duohop-server: cannot open the log " << o.logPath << ": "
                  << std::strerror(errno) << "\n";
        return 3;
    }
    server::Log log(logFile);
    // `hardware_concurrency` may return 0 when the count is unknown; at least one core is assumed.
    // With 8 cores the thread default below is 64, with 32 it is 128.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Each kept-alive connection holds a thread while it is open: room for many more clients
    // than cores, since verification runs in the verifier processes.
    if (o.threads == 0) o.threads = std::max(64, cores * 4);
    if (o.verifiers == 0) o.verifiers = cores;
    if (o.assets.empty())
        o.assets = engine::defaultAssetsDir(engine::executableDir(), DUOHOP_INSTALLED_ASSETS,
                                            DUOHOP_DEFAULT_ASSETS);

    // Signals are taken by one thread with sigwait, so they are blocked here before any other
    // thread starts and inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The store is opened before the review listing, which reads it, and before the port is bound,
    // so a server that cannot open its store never accepts a connection.
    std::unique_ptr<server::BoardStore> store;
    try {
        store = std::make_unique<server::BoardStore>(server::openSqlDatabase(o.db), o.threads);
    } catch (const std::exception& e) {
        std::cerr << "duohop-server: " << e.what() << "\n";
        return 3;
    }
    // The listing goes to standard output and ends the program here, so it starts no verifiers and
    // binds no port.
    if (o.review >= 0) {
        for (const auto& r : store->reviewList(o.review)) {
            nlohmann::ordered_json j = {
                {"run_id", r.id},     {"player_id", r.playerId},
                {"board", r.board},   {"status", server::toString(r.status)},
                {"score", r.score},   {"claimed", r.claimed},
                {"reason", r.reason}, {"submitted_at", r.submittedAt}};
            std::cout << j.dump() << "\n";
        }
        return 0;
    }

    HttpServer http;
    // The library calls this when it starts listening and owns the pool it returns. The count is
    // captured by value.
    http.new_task_queue = [n = o.threads] {
        return new httplib::ThreadPool(static_cast<size_t>(n));
    };
    // Request bodies over 512 KiB (524288 bytes) are refused by the library before a handler sees
    // them whole.
    http.set_payload_max_length(512 * 1024);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_idle_interval(0, 0);
    // An idle kept-alive connection still occupies a pool thread, so it is dropped after five
    // seconds. The high request count below keeps a busy client from having to reconnect.
    http.set_keep_alive_timeout(5);
    http.set_keep_alive_max_count(100000);

    server::ApiOptions apiOptions;
    // Origins from the command line replace the default "*", they are not added to it.
    if (!o.origins.empty()) apiOptions.corsOrigins = o.origins;
    apiOptions.rateLimits = o.rateLimits;
    char self[4096];
    // `readlink` writes no closing NUL, so the path is built from the returned length.
    ssize_t selfLen = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLen <= 0) {
        std::cerr << "duohop-server: cannot find its own program to start verifiers\n";
        return 3;
    }
    server::VerifierPool verifiers(std::string(self, static_cast<size_t>(selfLen)), o.assets,
                                   o.verifiers, std::chrono::seconds(60));
    // Holds `verifiers` by reference, so the pool must live for as long as requests are served; as
    // a local of `main` it outlasts the serving loop.
    apiOptions.verify = [&verifiers](std::string_view replay, int64_t now) {
        return verifiers.verify(replay, now);
    };
    server::Api api(*store, log, apiOptions);
    api.install(http);

    // `port` becomes the port really bound: a requested 0 turns into the system's choice, and a
    // negative value stands for failure on either path. `o.port` keeps what was asked, for the
    // error message.
    int port = o.port;
    if (port == 0)
        port = http.bind_to_any_port(o.host);
    else if (!http.bind_to_port(o.host, port))
        port = -1;
    if (port < 0) {
        std::cerr << "duohop-server: cannot listen on " << o.host << ":" << o.port << "\n";
        return 4;
    }
    log.info("listening",
             {{"host", o.host},
              {"port", port},
              {"store", store->dialect() == server::SqlDialect::Postgres ? "postgresql" : "sqlite"},
              {"threads", o.threads}});

    // `sigwait` needs the signals blocked, as they were above. `http.stop` runs on an ordinary
    // thread, not in a signal handler, so it and the log may take locks. The signals stay blocked
    // afterwards, so a second one does not cut short the requests being finished.
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        log.info("stopping", {{"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
        http.stop();
    });
    // Blocks the main thread for the server's whole life, until `http.stop` is called or listening
    // fails.
    http.listen_after_bind();
    // listen returns once the accepted requests are answered; wake the stopper if it is still
    // waiting (the server stopped for another reason).
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The stopper uses `http`, `log` and `stopSignals` by reference, so it must end before `main`
    // returns and they are destroyed. Destroying a thread that was not joined would also terminate
    // the program.
    stopper.join();
    log.info("stopped");
    return 0;
}
