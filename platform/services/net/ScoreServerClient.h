#pragma once
/// The score server's HTTP/JSON API as the game calls it (README "The score server"): blocking
/// calls for the network worker, never for the main thread. Every answer is untrusted input:
/// at most kMaxAnswerBytes are read, the body is parsed with nlohmann (a body that is not JSON
/// is an error), and the callers read each member only as its own type.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
class Client;
}

namespace engine {

class PlayerKey;

/// Where the server is: `http://host[:port]` or `https://host[:port]`, nothing after.
struct ServerAddress {
    std::string origin;  ///< scheme://host:port as given
};
/// Checks `url`; nullopt with `why` (one line) when it names no server we can talk to.
std::optional<ServerAddress> parseServerAddress(const std::string& url, std::string& why);

class ScoreServerClient {
public:
    static constexpr size_t kMaxAnswerBytes = 256 * 1024;

    struct Answer {
        int status = 0;       ///< HTTP status; 0: no answer (the server cannot be reached)
        std::string error;    ///< one line when not 200: the server's words or what failed
        nlohmann::json body;  ///< an object (empty when there was none)
        int retryAfter = 0;   ///< seconds the server asked to wait (429)
    };

    /// `key` must outlive the client.
    ScoreServerClient(const ServerAddress& address, const PlayerKey& key);
    ~ScoreServerClient();

    /// Registers the key under the server's default name (the player has chosen none).
    Answer registerPlayer(long long unixNow);
    Answer submitRun(const std::string& replay);
    /// `board` is "all" or "daily".
    Answer top(const std::string& board, int n);
    Answer around(const std::string& board, int n);
    /// Ends a request in flight from another thread (shutdown).
    void stop();

private:
    Answer call(const char* method, const std::string& path, std::string body);
    const PlayerKey& key_;
    std::unique_ptr<httplib::Client> http_;
};

}  // namespace engine
