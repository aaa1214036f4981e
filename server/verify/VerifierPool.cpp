/*
 * Keeps a fixed set of worker slots, each a child process reached by two pipes, and passes replays
 * through them. verify() builds the request, claims a free slot, lets exchange() send it and read
 * the answer, and turns the JSON back into a Verdict. exchange() starts a process when the slot
 * has none; after a failed exchange verify() kills it. On the other end runVerifyWorker loops over
 * requests, so byte order and field names must stay in step on both sides.
 */
#include "server/verify/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

extern char** environ;

namespace server {
namespace {

constexpr size_t kMaxAnswerBytes = 64 * 1024;

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

/// Reads exactly `n` bytes before `deadline`; false on end of file, error or time-out.
bool readAll(int fd, char* p, size_t n, std::chrono::steady_clock::time_point deadline) {
    // Polling first keeps the read from blocking past the deadline, and the time left is worked
    // out anew after each piece or interrupt. With n at 0 it succeeds without looking at the
    // clock.
    while (n > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        int r =
            ::poll(&pfd, 1, left.count() > 3'600'000 ? 3'600'000 : static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Lowest byte first: 300 (0x12c) becomes 2c 01 00 00.
void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t getU32(const char* p) {
    uint32_t v = 0;
    // char may be signed: without the unsigned cast a byte such as 0x80 would widen to 0xffffff80
    // and spoil the higher bytes.
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// verdictFromJson compares against these same words and reads one it does not know as Malformed,
// so change both together.
const char* kindName(Verdict::Kind k) {
    switch (k) {
        case Verdict::Kind::Accepted:
            return "accepted";
        case Verdict::Kind::WrongRules:
            return "wrong-rules";
        case Verdict::Kind::Mismatch:
            return "mismatch";
        default:
            return "malformed";
    }
}

}  // namespace

std::string verdictToJson(const Verdict& v) {
    nlohmann::json j = {{"kind", kindName(v.kind)}, {"error", v.error},
                        {"score", v.score},         {"claimed", v.claimed},
                        {"frames", v.frames},       {"board", v.board},
                        {"review", v.review},       {"review_reason", v.reviewReason}};
    // Bytes that are not valid UTF-8 are replaced; the default handler would throw, and nothing in
    // the worker loop catches that.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Verdict verdictFromJson(std::string_view answer) {
    Verdict v;
    // With exceptions off, bad text yields a discarded value. The Verdict returned then keeps its
    // initial kind, Malformed, so a garbled answer cannot read as accepted.
    nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        v.error = "the verifier gave no answer";
        return v;
    }
    // Each member only as the type it should be: anything else reads as empty or 0, never as
    // an exception or a conversion out of range.
    auto text = [&](const char* key) -> std::string {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto whole = [&](const char* key) -> int64_t {
        auto it = j.find(key);
        if (it == j.end()) return 0;
        // Non-negative numbers parse as unsigned, so this test comes first: 9223372036854775808,
        // one above INT64_MAX, gives 0. A negative such as -5 takes the last line, where a float
        // such as 12.0 gives 0.
        if (it->is_number_unsigned())
            return it->get<uint64_t>() > uint64_t(INT64_MAX) ? 0 : it->get<int64_t>();
        return it->is_number_integer() ? it->get<int64_t>() : 0;
    };
    const std::string kind = text("kind");
    v.kind = kind == "accepted"      ? Verdict::Kind::Accepted
             : kind == "wrong-rules" ? Verdict::Kind::WrongRules
             : kind == "mismatch"    ? Verdict::Kind::Mismatch
                                     : Verdict::Kind::Malformed;
    v.error = text("error");
    v.score = whole("score");
    v.claimed = whole("claimed");
    v.frames = whole("frames");
    v.board = text("board");
    auto review = j.find("review");
    v.review = review != j.end() && review->is_boolean() && review->get<bool>();
    v.reviewReason = text("review_reason");
    return v;
}

// There is at least one slot, since verify() would wait forever on none. No process starts here,
// and the vector is not resized later, so pointers to its workers stay valid.
VerifierPool::VerifierPool(std::string program, std::string assetsDir, int size,
                           std::chrono::milliseconds timeout)
    : program_(std::move(program)),
      assetsDir_(std::move(assetsDir)),
      timeout_(timeout),
      workers_(static_cast<size_t>(std::max(1, size))) {}

// No verify() call may still be running at this point.
VerifierPool::~VerifierPool() {
    for (Worker& w : workers_) kill(w);
}

bool VerifierPool::spawn(Worker& w) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of other workers; a stray copy of the write end would
    // stop a worker from seeing its stdin close. The dup2 actions below give the child plain
    // copies as 0 and 1.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]), ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    // The server blocks its stop signals for sigwait; a worker takes them as usual.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without this flag the mask set above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {program_.data(), const_cast<char*>("--verify-worker"),
                    const_cast<char*>("--assets"), assetsDir_.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program_.c_str(), &fa, &attr, argv, environ);
    // From here on the child's ends are closed whether or not the start worked. With the answer
    // pipe's write end still open in the server, a crashed worker would not show as end of file
    // and would cost the full time-out.
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        ::close(toChild[1]), ::close(fromChild[0]);
        return false;
    }
    w.pid = pid;
    w.in = toChild[1];
    w.out = fromChild[0];
    return true;
}

void VerifierPool::kill(Worker& w) {
    if (w.pid <= 0) return;
    ::close(w.in);
    ::close(w.out);
    ::kill(w.pid, SIGKILL);
    ::waitpid(w.pid, nullptr, 0);
    // The pid is -1 again, so a second kill does nothing and the next exchange starts a process.
    w = Worker{};
}

bool VerifierPool::exchange(Worker& w, std::string_view request, std::string& answer) {
    if (w.pid <= 0 && !spawn(w)) return false;
    if (!writeAll(w.in, request.data(), request.size())) return false;
    // One deadline covers both the length and the body, so an answer that trickles in cannot
    // stretch it.
    auto deadline = std::chrono::steady_clock::now() + timeout_;
    char len[4];
    if (!readAll(w.out, len, 4, deadline)) return false;
    uint32_t n = getU32(len);
    // Checked before allocating, as a garbled length could ask for nearly 4 GiB.
    if (n > kMaxAnswerBytes) return false;
    answer.assign(n, '\0');
    return readAll(w.out, answer.data(), n, deadline);
}

Verdict VerifierPool::verify(std::string_view replay, int64_t now) {
    // A worker exits on an oversized length, which would look like a crash; refusing here gives
    // the real reason and spares the process.
    if (replay.size() > kMaxSubmittedReplayBytes) {
        Verdict v;
        v.error =
            "the replay is larger than " + std::to_string(kMaxSubmittedReplayBytes) + " bytes";
        return v;
    }
    std::string request;
    request.reserve(replay.size() + 12);
    putU32(request, static_cast<uint32_t>(replay.size()));
    request.append(replay);
    // The unsigned cast keeps the bit pattern, so a negative time survives the trip: -1 travels as
    // eight ff bytes.
    for (int i = 0; i < 8; ++i)
        request.push_back(static_cast<char>((static_cast<uint64_t>(now) >> (8 * i)) & 0xff));

    Worker* w = nullptr;
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] {
            for (Worker& c : workers_)
                if (!c.busy) return true;
            return false;
        });
        // The lock has been held since the wait saw a free slot, so this search finds one and w is
        // not null.
        for (Worker& c : workers_)
            if (!c.busy) {
                w = &c;
                break;
            }
        w->busy = true;
    }
    std::string answer;
    bool ok = exchange(*w, request, answer);
    if (!ok) kill(*w);  // crashed, hung or never started: the next request starts a fresh one
    {
        std::lock_guard lock(mutex_);
        w->busy = false;
    }
    idle_.notify_one();
    if (!ok) {
        Verdict v;
        v.error = "the replay could not be verified (the verifier stopped or ran past its time)";
        return v;
    }
    return verdictFromJson(answer);
}

int runVerifyWorker(const std::string& assetsDir) {
    // Answers go to a descriptor of their own; whatever the game might print goes to stderr
    // and cannot corrupt them.
    const int answers = ::dup(1);
    if (answers < 0 || ::dup2(2, 1) < 0) return 1;
    // A hung read is the server's to time out; the worker just serves until stdin closes.
    for (;;) {
        char len[4];
        auto forever = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
        // Input that ends here gives status 0; ending later, inside a request, gives 1.
        if (!readAll(0, len, 4, forever)) return 0;
        uint32_t n = getU32(len);
        if (n > kMaxSubmittedReplayBytes) return 1;
        std::string bytes(n, '\0');
        char when[8];
        if (!readAll(0, bytes.data(), n, forever) || !readAll(0, when, 8, forever)) return 1;
        uint64_t t = 0;
        for (int i = 0; i < 8; ++i) t |= uint64_t(static_cast<unsigned char>(when[i])) << (8 * i);
        std::string answer = verdictToJson(verifyReplay(bytes, static_cast<int64_t>(t), assetsDir));
        std::string out;
        putU32(out, static_cast<uint32_t>(answer.size()));
        out += answer;
        if (!writeAll(answers, out.data(), out.size())) return 1;
    }
}

}  // namespace server
