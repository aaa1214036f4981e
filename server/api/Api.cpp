/*
 * Serves a leaderboard over HTTP from a BoardStore: registering players, submitting replays, and
 * reading runs and boards. install binds the routes to Handlers methods, which check their input,
 * call the store and answer, mostly in JSON through reply or fail. Registrations and run
 * submissions must carry a signature that matches the player's public key. A replay is identified
 * by the SHA-256 of its bytes, and a repeat of a recorded one is answered from the store. Handlers
 * let store exceptions pass to a common handler. The Api must outlive the server, since the routes
 * point back to it.
 */
#include "server/api/Api.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <ctime>

#include "server/api/DisplayName.h"
#include "server/api/Identity.h"
#include "server/api/Log.h"

namespace server {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kMaxTop = 100;
constexpr int kMaxAround = 25;

void reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    // The replace handler turns invalid UTF-8 into U+FFFD; the default one would make dump throw
    // on a string with broken bytes.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
}

void fail(httplib::Response& res, int status, const std::string& error) {
    reply(res, status, Json{{"error", error}});
}

/// "YYYY-MM-DD" of a Unix time, UTC.
std::string utcDate(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char d[48];
    std::snprintf(d, sizeof d, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return d;
}

/// The store's name of a board in a path, or "" when it names none.
std::string boardOf(const std::string& word, int64_t now) {
    // A bare "daily" becomes the board of the current UTC day, so the same path names another
    // board after midnight UTC. A dated word passes by its form alone: "daily:" plus ten
    // characters, with dashes at 4 and 7 and digits elsewhere, as in "daily:2026-01-01".
    if (word == "all") return "all";
    if (word == "daily") return "daily:" + utcDate(now);
    if (word.size() == 16 && word.rfind("daily:", 0) == 0) {
        const std::string d = word.substr(6);
        for (size_t i = 0; i < d.size(); ++i) {
            bool dash = i == 4 || i == 7;
            if (dash ? d[i] != '-' : (d[i] < '0' || d[i] > '9')) return "";
        }
        return word;
    }
    return "";
}

bool isPlayerId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool isRunId(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

/// A bounded integer query parameter, or `fallback`.
int intParam(const httplib::Request& req, const char* name, int fallback, int lo, int hi) {
    if (!req.has_param(name)) return fallback;
    const std::string v = req.get_param_value(name);
    int n = 0;
    // from_chars reports overflow, and the end check below refuses trailing text. With a fallback
    // of 10 and limits 1 to 100, "500" gives 100, "-3" gives 1, and "5x" or a number too large for
    // int gives 10.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size()) return fallback;
    return std::clamp(n, lo, hi);
}

Json rowJson(const BoardRow& r) {
    return Json{{"rank", r.rank},   {"player_id", r.playerId}, {"name", r.name},
                {"score", r.score}, {"run_id", r.runId},       {"achieved_at", r.achievedAt}};
}

Json rowsJson(const std::vector<BoardRow>& rows) {
    Json a = Json::array();
    for (const auto& r : rows) a.push_back(rowJson(r));
    return a;
}

Json runJson(const RunRecord& r) {
    return Json{{"run_id", r.id},     {"player_id", r.playerId},
                {"board", r.board},   {"status", toString(r.status)},
                {"score", r.score},   {"claimed", r.claimed},
                {"frames", r.frames}, {"review", r.review},
                {"reason", r.reason}, {"submitted_at", r.submittedAt}};
}

/// A JSON body that is an object, or nullopt (with the 400 already written).
std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, a syntax error gives a discarded value instead of a throw, which would
    // end as a 503.
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        fail(res, 400, "the body is not a JSON object");
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> stringField(const Json& body, const char* key) {
    // A missing field and one of another type both give nullopt; a caller that must tell them
    // apart asks body.contains, as registerPlayer does for the name.
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> base64Field(const Json& body, const char* key) {
    auto text = stringField(body, key);
    return text ? fromBase64(*text) : std::nullopt;
}

}  // namespace

struct Api::Handlers {
    Api& api;

    int64_t now() const { return api.options_.now(); }

    // Returns true when the request was refused and the 429 is already written, so the caller must
    // return at once. With rate limits off the limiter is not asked at all.
    bool limited(RateLimiter& limiter, const std::string& key, httplib::Response& res) {
        if (!api.options_.rateLimits || limiter.allow(key)) return false;
        res.set_header("Retry-After", "1");
        fail(res, 429, "too many requests: try again shortly");
        return true;
    }

    void registerPlayer(const httplib::Request& req, httplib::Response& res) {
        if (limited(api.registrations_, req.remote_addr, res)) return;
        auto body = objectBody(req, res);
        if (!body) return;
        auto key = base64Field(*body, "public_key");
        auto sig = base64Field(*body, "signature");
        auto ts = body->find("timestamp");
        if (!key || key->size() != 32)
            return fail(res, 400, "public_key must be a base64 Ed25519 public key");
        if (!sig) return fail(res, 400, "signature must be base64");
        if (ts == body->end() || !ts->is_number_integer())
            return fail(res, 400, "timestamp must be the client's Unix time in seconds");
        const std::string id = playerIdOf(*key);
        std::string name = defaultDisplayName(id);
        if (auto raw = stringField(*body, "name")) {
            NameCheck check = normaliseDisplayName(*raw);
            if (!check.name) return fail(res, 400, check.error);
            name = *check.name;
        } else if (body->contains("name")) {
            return fail(res, 400, "name must be a string");
        }
        const int64_t t = ts->get<int64_t>();
        // Both ends are inclusive: with a skew of 300 and a clock at 1000, timestamps 700 to 1300
        // pass.
        if (t < now() - api.options_.clockSkewSeconds || t > now() + api.options_.clockSkewSeconds)
            return fail(res, 400, "timestamp is too far from the server's clock");
        // The signature covers the name as sent, before normalising; a client that sends no name
        // signs an empty one.
        const std::string signedName = stringField(*body, "name").value_or("");
        if (!verifySignature(*key, registerMessage(signedName, t), *sig))
            return fail(res, 401, "the signature does not match the key");
        PlayerRecord p = api.store_.upsertPlayer(id, *key, name, now());
        reply(res, 200, Json{{"player_id", p.id}, {"name", p.name}});
    }

    void showPlayer(const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        if (!isPlayerId(id)) return fail(res, 400, "not a player id");
        auto p = api.store_.player(id);
        if (!p) return fail(res, 404, "no such player");
        Json boards = Json::object();
        // The daily board's full name, with its date, goes into "board", while its key in the
        // answer is plain "daily". rank and score are present only if the player has a standing
        // there.
        for (const std::string& board : {std::string("all"), boardOf("daily", now())}) {
            Json b = {{"board", board}, {"entries", api.store_.entries(board)}};
            if (auto s = api.store_.standing(board, id)) b["rank"] = s->rank, b["score"] = s->score;
            boards[board.rfind("daily", 0) == 0 ? "daily" : "all"] = b;
        }
        reply(res, 200, Json{{"player_id", p->id}, {"name", p->name}, {"boards", boards}});
    }

    void submitRun(const httplib::Request& req, httplib::Response& res) {
        // The verifier comes last, after the address limit, the field checks, the size, the
        // decoding, the player limit, the player lookup, the signature and the search for a stored
        // run.
        if (limited(api.perAddress_, req.remote_addr, res)) return;
        auto body = objectBody(req, res);
        if (!body) return;
        auto playerId = stringField(*body, "player_id");
        auto sig = base64Field(*body, "signature");
        auto replayText = stringField(*body, "replay");
        if (!playerId || !isPlayerId(*playerId))
            return fail(res, 400, "player_id must be a player id");
        if (!sig) return fail(res, 400, "signature must be base64");
        if (!replayText) return fail(res, 400, "replay must be the replay file in base64");
        // Base64 turns each 3 bytes into 4 characters, so this is the padded length of the largest
        // allowed replay: a limit of 10 bytes would allow (10 + 2) / 3 * 4 = 16 characters.
        // Testing the text avoids decoding an oversized one.
        if (replayText->size() > (kMaxSubmittedReplayBytes + 2) / 3 * 4)
            return fail(
                res, 413,
                "the replay is larger than " + std::to_string(kMaxSubmittedReplayBytes) + " bytes");
        auto replay = fromBase64(*replayText);
        if (!replay) return fail(res, 400, "replay is not base64");
        if (limited(api.perPlayer_, *playerId, res)) return;
        auto player = api.store_.player(*playerId);
        if (!player) return fail(res, 404, "no such player: register first");
        // Hashed after decoding, so the id depends on the replay's bytes and not on their base64
        // text. The signed message is built from both the player id and this hash, so a signature
        // for one replay does not fit another.
        const std::string runId = sha256Hex(*replay);
        if (!verifySignature(player->publicKey, runMessage(*playerId, runId), *sig))
            return fail(res, 401, "the signature does not match the player's key");

        // The same replay again answers as it did the first time, without running it again.
        if (auto stored = api.store_.run(runId)) {
            // The id is made from the replay alone, without the player, so one replay can belong
            // to one player only.
            if (stored->playerId != *playerId)
                return fail(res, 409, "this replay was submitted by another player");
            return answerRun(res, *stored, true);
        }

        const int64_t at = now();
        Verdict v = api.options_.verify(*replay, at);
        // These two kinds return before recordRun: nothing is stored, and sending the replay again
        // verifies it again.
        if (v.kind == Verdict::Kind::Malformed) return fail(res, 400, v.error);
        if (v.kind == Verdict::Kind::WrongRules) return fail(res, 409, v.error);
        RunRecord run;
        run.id = runId;
        run.playerId = *playerId;
        run.board = v.board;
        run.score = v.score;
        run.claimed = v.claimed;
        run.frames = v.frames;
        // Any remaining kind but Accepted is stored as rejected, with the verifier's error as its
        // reason, and always gets the review flag; an accepted run gets the flag only if the
        // verdict sets it.
        run.status = v.kind == Verdict::Kind::Accepted ? RunStatus::Accepted : RunStatus::Rejected;
        run.reason = v.kind == Verdict::Kind::Accepted ? v.reviewReason : v.error;
        run.review = v.review || v.kind != Verdict::Kind::Accepted;
        run.submittedAt = at;
        SubmitOutcome out = api.store_.recordRun(run, *replay);
        if (run.review)
            api.log_.warn("run kept for review", {{"run_id", run.id},
                                                  {"player_id", run.playerId},
                                                  {"score", run.score},
                                                  {"claimed", run.claimed},
                                                  {"reason", run.reason}});
        // Answers from the store's record and its duplicate flag, not from the local run, so the
        // store has the last word on whether the run was new.
        answerRun(res, out.run, out.duplicate);
    }

    // Shared by new and repeated submissions. A rejected run answers 422 with its whole record,
    // and its reason is also under "error", where fail puts its text. "best" is the score of the
    // player's standing on the board and may differ from this run's score.
    void answerRun(httplib::Response& res, const RunRecord& run, bool duplicate) {
        Json body = runJson(run);
        body["duplicate"] = duplicate;
        if (run.status == RunStatus::Rejected) {
            body["error"] = run.reason;
            return reply(res, 422, body);
        }
        if (auto s = api.store_.standing(run.board, run.playerId))
            body["rank"] = s->rank, body["best"] = s->score;
        reply(res, 200, body);
    }

    void showRun(const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        if (!isRunId(id)) return fail(res, 400, "not a run id");
        auto run = api.store_.run(id);
        if (!run) return fail(res, 404, "no such run");
        reply(res, 200, runJson(*run));
    }

    void runReplay(const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        if (!isRunId(id)) return fail(res, 400, "not a run id");
        auto bytes = api.store_.replay(id);
        if (!bytes) return fail(res, 404, "no such run");
        res.set_header("Cache-Control",
                       "public, max-age=31536000, immutable");  // named by its hash
        res.set_content(*bytes, "application/octet-stream");
    }

    void board(const httplib::Request& req, httplib::Response& res) {
        const std::string b = boardOf(req.matches[1], now());
        if (b.empty()) return fail(res, 404, "no such board (all, daily, daily:YYYY-MM-DD)");
        int n = intParam(req, "top", 10, 1, kMaxTop);
        reply(res, 200,
              Json{{"board", b},
                   {"entries", api.store_.entries(b)},
                   {"rows", rowsJson(api.store_.top(b, n))}});
    }

    void around(const httplib::Request& req, httplib::Response& res) {
        const std::string b = boardOf(req.matches[1], now());
        const std::string id = req.matches[2];
        if (b.empty()) return fail(res, 404, "no such board (all, daily, daily:YYYY-MM-DD)");
        if (!isPlayerId(id)) return fail(res, 400, "not a player id");
        int n = intParam(req, "n", 3, 0, kMaxAround);
        auto rows = api.store_.around(b, id, n);
        if (rows.empty()) return fail(res, 404, "the player has no run on this board");
        reply(res, 200,
              Json{{"board", b}, {"entries", api.store_.entries(b)}, {"rows", rowsJson(rows)}});
    }
};

Api::Api(BoardStore& store, Log& log, ApiOptions options)
    : store_(store),
      log_(log),
      options_(std::move(options)),
      perAddress_(20.0, 60.0),
      perPlayer_(1.0, 10.0),
      registrations_(0.2, 5.0) {
    // A clock given in the options is kept; otherwise the system clock in Unix seconds is used.
    // Handlers call it without a check, so it must be set here.
    if (!options_.now) {
        options_.now = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        };
    }
}

void Api::install(httplib::Server& http) {
    // The route lambdas share ownership of the Handlers object, which therefore lives as long as
    // the server keeps them; the Api it refers to is not owned.
    auto h = std::make_shared<Handlers>(Handlers{*this});
    auto bind = [h](void (Handlers::*fn)(const httplib::Request&, httplib::Response&)) {
        return
            [h, fn](const httplib::Request& req, httplib::Response& res) { ((*h).*fn)(req, res); };
    };
    http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
        store_.entries("all");  // throws (500) when the store does not answer
        reply(res, 200,
              Json{{"status", "ok"},
                   {"store", store_.dialect() == SqlDialect::Postgres ? "postgresql" : "sqlite"}});
    });
    http.Post("/v1/players", bind(&Handlers::registerPlayer));
    http.Get(R"(/v1/players/([^/]+))", bind(&Handlers::showPlayer));
    http.Post("/v1/runs", bind(&Handlers::submitRun));
    // [^/]+ matches a single path segment, so this route does not swallow the /replay one below.
    http.Get(R"(/v1/runs/([^/]+))", bind(&Handlers::showRun));
    http.Get(R"(/v1/runs/([^/]+)/replay)", bind(&Handlers::runReplay));
    http.Get(R"(/v1/boards/([^/]+))", bind(&Handlers::board));
    http.Get(R"(/v1/boards/([^/]+)/around/([^/]+))", bind(&Handlers::around));

    auto origins = options_.corsOrigins;
    // Runs after routing, so error answers carry the header too and a browser lets the page read
    // them. The first matching origin wins; a specific one is echoed with Vary, because a cache
    // must not give that answer to another origin.
    http.set_post_routing_handler([origins](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        for (const auto& o : origins) {
            if (o == "*" || o == origin) {
                res.set_header("Access-Control-Allow-Origin", o == "*" ? "*" : origin);
                if (o != "*") res.set_header("Vary", "Origin");
                break;
            }
        }
    });
    // Answers CORS preflights; the allowed origin is added by the post-routing handler above. The
    // max age of 86400 seconds lets a browser keep the answer for up to a day.
    http.Options(R"(/v1/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
        res.status = 204;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib calls this for statuses from 400 up, also those set by the handlers, so a body
        // already written must be left alone.
        if (res.body.empty())
            fail(res, res.status, res.status == 404 ? "no such endpoint" : "bad request");
    });
    // The client gets a fixed text, and the exception's message goes only to the log. Any
    // exception from a handler gives this 503, the one from the health check included.
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            log_.warn("request failed", {{"method", req.method},
                                         {"path", req.path.substr(0, 200)},
                                         {"error", what.substr(0, 300)}});
            fail(res, 503, "the store is not answering: try again later");
        });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        log_.info("request", {{"method", req.method},
                              {"path", req.path.substr(0, 200)},
                              {"status", res.status},
                              {"addr", req.remote_addr}});
    });
}

}  // namespace server
