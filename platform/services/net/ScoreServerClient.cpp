/*
 * Checks the server address and turns each API request into an `Answer` for the caller. The four
 * API methods build a path or a signed JSON body and pass it to `call`, which sends it and sorts
 * the outcome: status 0 when no usable reply arrived, 200 with an object in `body`, or another
 * status with `error` set. Nothing is retried here, so the caller decides from the status what to
 * do next. `stop` touches just the HTTP client, which lets another thread end a blocking `call`.
 */
#include "platform/services/net/ScoreServerClient.h"

#include <httplib.h>

#include <cctype>

#include "platform/io/PrintableText.h"
#include "platform/services/net/PlayerKey.h"

namespace engine {

namespace {

constexpr size_t kMaxUrlBytes = 200;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::optional<ServerAddress> parseServerAddress(const std::string& url, std::string& why) {
    auto bad = [&](const std::string& what) {
        why = "--server " + printable(url, 80) + ": " + what;
        return std::nullopt;
    };
    if (url.size() > kMaxUrlBytes) return bad("too long");
    const size_t sep = url.find("://");
    if (sep == std::string::npos) return bad("give http://HOST:PORT or https://HOST:PORT");
    const std::string scheme = lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return bad("only http and https servers");
    std::string rest = url.substr(sep + 3);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return bad("no host");
    // This set leaves out '/', '?', '@' and brackets, so a path, a query, a user name or a
    // bracketed IPv6 address is turned away.
    for (unsigned char c : rest)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':'))
            return bad("the address holds more than a host name and a port");
    const size_t colon = rest.find(':');
    if (colon == 0) return bad("no host");
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        // `std::stoi` throws on text without digits and on overflow, so it runs last, on one to
        // five digits. `rest` was cut at its first colon, so "80:90" arrives here whole and fails
        // the digit test.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
            std::stoi(port) > 65535)
            return bad("the port must be a number from 1 to 65535");
    }
    return ServerAddress{scheme + "://" + rest};
}

ScoreServerClient::ScoreServerClient(const ServerAddress& address, const PlayerKey& key)
    : key_(key), http_(std::make_unique<httplib::Client>(address.origin)) {
    http_->set_connection_timeout(3, 0);
    http_->set_read_timeout(10, 0);
    http_->set_write_timeout(10, 0);
    http_->set_keep_alive(true);
}

ScoreServerClient::~ScoreServerClient() = default;

void ScoreServerClient::stop() {
    http_->stop();
}

ScoreServerClient::Answer ScoreServerClient::call(const char* method, const std::string& path,
                                                  std::string body) {
    Answer a;
    if (!http_->is_valid()) {
        a.error = "this build cannot reach that server";
        return a;
    }
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.set_header("Accept", "application/json");
    if (!body.empty()) {
        req.body = std::move(body);
        req.set_header("Content-Type", "application/json");
    }
    std::string got;
    bool tooLarge = false;
    // The size is tested before the append, so `got` stays within the limit; returning false makes
    // httplib abandon the transfer.
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        if (got.size() + n > kMaxAnswerBytes) {
            tooLarge = true;
            return false;
        }
        got.append(data, n);
        return true;
    };
    httplib::Result res = http_->send(req);
    // Tested ahead of `res`, because the abandoned transfer also shows up there as an error and
    // would be reported as an unreachable server.
    if (tooLarge) {
        a.error = "the score server's answer is larger than " + std::to_string(kMaxAnswerBytes) +
                  " bytes";
        return a;
    }
    if (!res) {
        a.error = "the score server cannot be reached (" + httplib::to_string(res.error()) + ")";
        return a;
    }
    a.status = res->status;
    if (res->has_header("Retry-After")) {
        const std::string v = res->get_header_value("Retry-After");
        // Just a plain count of up to four digits is taken, at most 9999 seconds; the header's
        // date form leaves `retryAfter` at 0.
        if (!v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos)
            a.retryAfter = std::stoi(v);
    }
    nlohmann::json parsed = nlohmann::json::parse(got, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (a.status == 200) a.status = 502;  // a 200 we cannot read is no answer
        a.error = "the score server's answer (HTTP " + std::to_string(res->status) +
                  ") is not a JSON object";
        return a;
    }
    a.body = std::move(parsed);
    if (a.status != 200) {
        auto e = a.body.find("error");
        a.error = e != a.body.end() && e->is_string()
                      ? printable(e->get<std::string>(), 200)
                      : "the score server answered HTTP " + std::to_string(a.status);
    }
    return a;
}

ScoreServerClient::Answer ScoreServerClient::registerPlayer(long long unixNow) {
    // The first line differs from that of `submitRun`, so a signature for one request does not fit
    // the other.
    const std::string message = "duohop-register\n\n" + std::to_string(unixNow);
    nlohmann::json body = {{"public_key", base64Of(key_.publicKey())},
                           {"timestamp", unixNow},
                           {"signature", base64Of(key_.sign(message))}};
    return call("POST", "/v1/players", body.dump());
}

ScoreServerClient::Answer ScoreServerClient::submitRun(const std::string& replay) {
    // Signing the hash keeps the message short whatever the replay's size; the hash covers the raw
    // bytes, not the base64 text sent.
    const std::string message = "duohop-run\n" + key_.playerId() + "\n" + sha256HexOf(replay);
    nlohmann::json body = {{"player_id", key_.playerId()},
                           {"replay", base64Of(replay)},
                           {"signature", base64Of(key_.sign(message))}};
    return call("POST", "/v1/runs", body.dump());
}

ScoreServerClient::Answer ScoreServerClient::top(const std::string& board, int n) {
    return call("GET", "/v1/boards/" + board + "?top=" + std::to_string(n), {});
}

// The player id is hex digits, so it goes into the path without escaping.
ScoreServerClient::Answer ScoreServerClient::around(const std::string& board, int n) {
    return call("GET",
                "/v1/boards/" + board + "/around/" + key_.playerId() + "?n=" + std::to_string(n),
                {});
}

}  // namespace engine
