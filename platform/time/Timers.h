#pragma once
/// Repeating timers owned by behaviours, counted in scaled time. Due timers run after the
/// frame's updates; a timer that fell behind by several periods catches up in one frame.

#include <functional>
#include <vector>

namespace engine {

class Behaviour;

class Timers {
public:
    Timers() { entries_.reserve(32); }
    /// First call at `now + first`, then every `period` seconds (period > 0).
    void add(const Behaviour* owner, std::function<void()> fn, double now, double first,
             double period);
    /// Cancels every timer of `owner`.
    void cancel(const Behaviour* owner);
    /// Calls every timer due at or before `now`, oldest due first per timer.
    void runDue(double now);
    /// Number of live timers (for tests and state dumps).
    int liveCount() const;

private:
    struct Entry {
        const Behaviour* owner;
        std::function<void()> fn;
        double next;
        double period;
        bool live;
    };
    std::vector<Entry> entries_;
    bool running_ = false;
};

}  // namespace engine
