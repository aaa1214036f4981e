#include "server/api/RateLimiter.h"

#include <algorithm>

namespace server {

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return true;
    std::lock_guard lock(mutex_);
    // Full buckets say nothing a new one would not: drop them now and then, so a flood of
    // one-off addresses cannot grow the map without bound.
    if (now - lastSweep_ > std::chrono::seconds(60)) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double t = it->second.tokens +
                       rate_ * std::chrono::duration<double>(now - it->second.at).count();
            it = t >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        lastSweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens =
            std::min(burst_, b.tokens + rate_ * std::chrono::duration<double>(now - b.at).count());
        b.at = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace server
