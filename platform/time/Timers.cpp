#include "platform/time/Timers.h"

#include <algorithm>

namespace engine {

void Timers::add(const Behaviour* owner, std::function<void()> fn, double now, double first,
                 double period) {
    entries_.push_back(
        Entry{owner, std::move(fn), now + first, period > 0.0 ? period : 1e-3, true});
}

void Timers::cancel(const Behaviour* owner) {
    for (auto& e : entries_)
        if (e.owner == owner) e.live = false;
}

void Timers::runDue(double now) {
    running_ = true;
    // Index loop: a callback may add timers, which may reallocate the vector.
    for (size_t i = 0; i < entries_.size(); ++i) {
        while (entries_[i].live && entries_[i].next <= now) {
            entries_[i].next += entries_[i].period;
            auto fn = entries_[i].fn;  // copy: the callback may cancel or add timers
            fn();
        }
    }
    running_ = false;
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.live; }),
        entries_.end());
}

int Timers::liveCount() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.live; }));
}

}  // namespace engine
