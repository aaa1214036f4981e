#pragma once
/// Independent generation jobs run on all cores. Each job writes its own files, so the
/// output is the same whatever the order the jobs happen to run in.

#include <functional>
#include <vector>

namespace assetgen {

class TaskList {
public:
    void add(std::function<void()> job) { jobs_.push_back(std::move(job)); }
    /// Runs every job and returns when all have finished.
    void run();

private:
    std::vector<std::function<void()>> jobs_;
};

}  // namespace assetgen
