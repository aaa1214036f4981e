#pragma once
/// Work handed to the game's main thread by other threads (a platform service answering on
/// its own thread, Java callbacks on Android's UI thread). `post` may be called from any
/// thread; `drain` runs everything posted so far, in posting order, on the thread that calls
/// it: the driver drains once per frame, before the frame runs.
///
/// - A task posted while a drain runs waits for the next drain, so a task that re-posts
///   itself cannot starve the frame.
/// - Tasks run outside the lock; they may post.
/// - Holders share the queue through a `shared_ptr`: a service that outlives the engine
///   keeps `weak_ptr`s and drops answers once the queue is gone.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    using Task = std::function<void()>;

    void post(Task task);
    /// Runs the tasks posted before this call; returns how many ran.
    std::size_t drain();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
};

}  // namespace engine
