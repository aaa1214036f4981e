#pragma once
/// Per-key token buckets (a player's id, a client's address): `rate` requests a second on
/// average, `burst` at once. Kept in this process only — each server of a fleet limits what it
/// sees, which bounds a client at the fleet's size times the rate.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    /// rate <= 0 turns the limit off.
    RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
    /// Takes one token from `key`'s bucket; false when it is empty.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double rate_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace server
