#pragma once
/// The score server's HTTP/JSON API on cpp-httplib. Stateless apart from the store (and the
/// rate limiters' buckets, which are per process): any number of these can serve one store.
///
///   GET  /v1/health                          the store answers
///   POST /v1/players                         register a key, or rename its player (signed)
///   GET  /v1/players/{id}                    name, rank and best on each board
///   POST /v1/runs                            submit a replay (signed); re-simulated, then ranked
///   GET  /v1/runs/{id}                       a run's record;  /v1/runs/{id}/replay its replay
///   GET  /v1/boards/{board}?top=N            all, daily (today, UTC) or daily:YYYY-MM-DD
///   GET  /v1/boards/{board}/around/{id}?n=N  the rows around a player
///
/// Every failure is a 4xx or 5xx with {"error": one line} and one log line; nothing a client
/// sends is ever put into SQL text.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/api/RateLimiter.h"
#include "server/store/BoardStore.h"
#include "server/verify/RunVerifier.h"

namespace httplib {
class Server;
}

namespace server {

struct ApiOptions {
    /// Origins the browser build may call from; "*" allows any (the API uses no cookies or
    /// other ambient credentials, so that is safe).
    std::vector<std::string> corsOrigins{"*"};
    bool rateLimits = true;
    /// Seconds either way a signed registration's timestamp may differ from the server's clock.
    int64_t clockSkewSeconds = 600;
    /// Unix seconds now; a test sets its own.
    std::function<int64_t()> now;
    /// Re-simulates a replay (the program hands it `verifyReplay`).
    std::function<Verdict(std::string_view, int64_t)> verify;
};

class Log;

class Api {
public:
    Api(BoardStore& store, Log& log, ApiOptions options);
    void install(httplib::Server& http);

private:
    struct Handlers;
    BoardStore& store_;
    Log& log_;
    ApiOptions options_;
    RateLimiter perAddress_, perPlayer_, registrations_;
};

}  // namespace server
