#pragma once
// The real duohop-server, started by a test on a loopback port it picks itself, and a client
// that signs like the game does.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/api/Identity.h"

extern char** environ;

namespace servertest {

class ServerProcess {
public:
    /// Starts the server on `db` with `extra` options; fails the test when it does not listen
    /// within 20 s.
    ServerProcess(const std::string& db, const std::filesystem::path& dir,
                  std::vector<std::string> extra = {}) {
        log_ = (dir / ("server-" + std::to_string(++serial()) + ".log")).string();
        std::vector<std::string> args = {
            DUOHOP_SERVER_BINARY, "--db", db, "--port", "0", "--log", log_, "--threads", "8",
            "--verifiers",        "4"};
        if (geteuid() == 0) args.push_back("--allow-root");
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << DUOHOP_SERVER_BINARY;
            return;
        }
        for (int i = 0; i < 400 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(log_);
            for (std::string line; std::getline(in, line);) {
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (!j.is_discarded() && j.value("msg", "") == "listening")
                    port_ = j.value("port", 0);
            }
        }
        if (port_ == 0) ADD_FAILURE() << "the server did not start listening; its log: " << log_;
    }
    ~ServerProcess() { stop(SIGTERM); }

    /// Sends `sig` and waits for the exit; returns the exit status (or 128 + the signal).
    int stop(int sig) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int port() const { return port_; }
    std::string logText() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(120, 0);
        return c;
    }

private:
    static int& serial() {
        static int n = 0;
        return n;
    }
    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
};

/// A player as the game is one: a key pair, registered under a name.
struct Player {
    server::KeyPair key = server::makeKeyPair();
    std::string id = server::playerIdOf(key.publicKey);

    httplib::Result registerAs(httplib::Client& c, const std::string& name, long long now) const {
        nlohmann::json body = {
            {"public_key", server::toBase64(key.publicKey)},
            {"name", name},
            {"timestamp", now},
            {"signature", server::toBase64(server::sign(key, server::registerMessage(name, now)))}};
        return c.Post("/v1/players", body.dump(), "application/json");
    }
    /// Submits `replay` for this player, signed with `signer` (this player's key by default).
    httplib::Result submit(httplib::Client& c, const std::string& replay,
                           const server::KeyPair* signer = nullptr) const {
        const server::KeyPair& k = signer ? *signer : key;
        nlohmann::json body = {
            {"player_id", id},
            {"replay", server::toBase64(replay)},
            {"signature",
             server::toBase64(server::sign(k, server::runMessage(id, server::sha256Hex(replay))))}};
        return c.Post("/v1/runs", body.dump(), "application/json");
    }
};

inline long long unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// A replay the game records: the built-in `mode` player's run with `seed`.
inline std::string recordReplay(const std::filesystem::path& dir, uint32_t seed,
                                const std::string& mode = "human", double seconds = 30) {
    const std::string path = (dir / ("run-" + mode + "-" + std::to_string(seed) + ".dhr")).string();
    const std::string cmd = std::string(DUOHOP_BINARY) + " --headless --autoplay=" + mode +
                            " --seed " + std::to_string(seed) + " --run-seconds " +
                            std::to_string(seconds) + " --record " + path + " > " +
                            (dir / "record.log").string();
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "recording failed: " << cmd;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace servertest
