/*
 * Shares the queued jobs among threads that each claim the next index from one atomic counter.
 */
#include "TaskList.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace assetgen {

void TaskList::run() {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < jobs_.size(); i = next++) jobs_[i]();
    };
    // hardware_concurrency may return 0; the clamp still leaves the calling thread working.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < n; ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    jobs_.clear();
}

}  // namespace assetgen
