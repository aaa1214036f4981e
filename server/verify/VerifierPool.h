#pragma once
/// Verification in worker processes. The game keeps its run in process-wide static classes,
/// so one process re-simulates one replay at a time; the pool keeps `size` workers (this same
/// program started with --verify-worker) and hands each request to an idle one. A worker that
/// crashes or runs past the time limit is killed and replaced, and the replay is refused with
/// one line: a hostile replay can cost one worker, never the server.
///
/// Protocol on the worker's stdin/stdout: u32 length (little-endian), replay bytes, i64 Unix
/// seconds; the answer is u32 length and one JSON object (the Verdict).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/verify/RunVerifier.h"

namespace server {

class VerifierPool {
public:
    /// `program` is the server's own executable, `assetsDir` the game's assets; `timeout`
    /// bounds one verification.
    VerifierPool(std::string program, std::string assetsDir, int size,
                 std::chrono::milliseconds timeout);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    Verdict verify(std::string_view replay, int64_t now);

private:
    struct Worker {
        int pid = -1, in = -1, out = -1;
        bool busy = false;
    };
    bool spawn(Worker& w);
    void kill(Worker& w);
    bool exchange(Worker& w, std::string_view request, std::string& answer);

    std::string program_, assetsDir_;
    std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<Worker> workers_;
};

/// The worker's loop: reads requests from stdin until it closes. Returns the exit status.
int runVerifyWorker(const std::string& assetsDir);

/// A verdict as the worker sends it, and back.
std::string verdictToJson(const Verdict& v);
Verdict verdictFromJson(std::string_view text);

}  // namespace server
