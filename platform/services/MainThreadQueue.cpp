/*
 * Collects tasks under a mutex and runs them in batches on the draining thread.
 */
#include "platform/services/MainThreadQueue.h"

#include <utility>

namespace engine {

void MainThreadQueue::post(Task task) {
    // An empty std::function would throw bad_function_call when drain called it.
    if (!task) return;
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
}

std::size_t MainThreadQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(tasks_);
    }
    for (Task& task : batch) task();
    return batch.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

}  // namespace engine
