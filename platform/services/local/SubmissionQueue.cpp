/*
 * Holds runs and settings in vectors behind one mutex and passes changes to virtual hooks that a
 * stored form can fill in. The public methods take the lock themselves, and the mutex is not
 * recursive, so a hook that called one of them would deadlock. A failed `write` leaves `saved`
 * false, and the next `add` or `saveBeforeExit` starts over from the oldest unsaved run.
 */
#include "platform/services/local/SubmissionQueue.h"

#include <algorithm>
#include <utility>

namespace engine {

bool SubmissionQueue::add(std::string replay, int32_t claimed, int64_t now) {
    std::lock_guard lock(mutex_);
    if (runs_.size() >= kMaxRuns) {
        auto lowest = std::min_element(
            runs_.begin(), runs_.end(),
            [](const Submission& a, const Submission& b) { return a.claimed < b.claimed; });
        // A tie goes to the runs already held: with a lowest claim of 40 in a full queue, a new 40
        // is turned away and a 41 replaces it.
        if (lowest->claimed >= claimed) return false;
        erase(*lowest);
        runs_.erase(lowest);
    }
    Submission s;
    s.key = nextKey_++;
    s.replay = std::move(replay);
    s.queuedAt = now;
    s.claimed = claimed;
    runs_.push_back(std::move(s));
    writeUnsaved();
    return true;
}

void SubmissionQueue::remove(int64_t key) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(runs_.begin(), runs_.end(),
                           [key](const Submission& s) { return s.key == key; });
    if (it == runs_.end()) return;
    if (it->saved) erase(*it);
    runs_.erase(it);
}

std::vector<Submission> SubmissionQueue::pending() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

size_t SubmissionQueue::size() const {
    std::lock_guard lock(mutex_);
    return runs_.size();
}

std::optional<std::string> SubmissionQueue::setting(const std::string& key) const {
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : settings_)
        if (k == key) return v;
    return std::nullopt;
}

void SubmissionQueue::setSetting(const std::string& key, const std::optional<std::string>& value) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(settings_.begin(), settings_.end(),
                           [&](const auto& kv) { return kv.first == key; });
    if (it != settings_.end()) settings_.erase(it);
    // The old pair is gone by now, so a key appears at most once and nullopt simply leaves it out.
    if (value) settings_.emplace_back(key, *value);
    writeSetting(key, value);
}

void SubmissionQueue::writeUnsaved() {
    for (Submission& s : runs_)
        if (!s.saved && !write(s)) return;  // the file refuses now: the rest wait as well
}

bool SubmissionQueue::saveBeforeExit(std::string& line) {
    std::lock_guard lock(mutex_);
    writeUnsaved();
    const auto unsaved =
        std::count_if(runs_.begin(), runs_.end(), [](const Submission& s) { return !s.saved; });
    if (!unsaved) return true;
    line = std::to_string(unsaved) + " run(s) for the score server could not be saved and are lost";
    return false;
}

}  // namespace engine
