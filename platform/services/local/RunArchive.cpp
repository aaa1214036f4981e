/*
 * Keeps a bounded list of finished runs, oldest first, and relies on that order to break ties,
 * find the newest daily track and take the recent runs from the tail. Adding a run appends,
 * prunes, saves and then tells the listeners. An id of 0 marks a run as not yet written.
 */
#include "platform/services/local/RunArchive.h"

#include <utility>

namespace engine {
namespace {

/// The best of `runs` that `pick` accepts: the highest score, the earlier run on a tie.
template <typename Pick>
const ArchivedRun* bestOf(const std::vector<ArchivedRun>& runs, Pick pick) {
    const ArchivedRun* best = nullptr;
    for (const ArchivedRun& run : runs)
        if (pick(run) && (!best || run.score > best->score)) best = &run;
    return best;
}

}  // namespace

bool RunArchive::add(ArchivedRun run) {
    if (run.replay.empty() || run.replay.size() > kMaxReplayBytes) return false;
    // Whatever id the caller passed is discarded, so the run counts as unwritten until save()
    // numbers it.
    run.id = 0;
    runs_.push_back(std::move(run));
    prune();
    save();
    // The newest run is always among the recent ones, so it is still the last.
    const ArchivedRun added = runs_.back();
    // Listeners get a copy because a reference into `runs_` could dangle if one of them called
    // add().
    for (const Listener& listener : listeners_) listener(added);
    return true;
}

const ArchivedRun* RunArchive::best(RunMode mode) const {
    if (mode == RunMode::Normal)
        return bestOf(runs_, [](const ArchivedRun& r) { return r.mode == RunMode::Normal; });
    // The latest daily run picks the track: after seeds 7 and 9, only runs on 9 compete, even if 7
    // scored higher.
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
        if (it->mode == RunMode::Daily) return bestDaily(it->seed);
    return nullptr;
}

const ArchivedRun* RunArchive::bestDaily(uint32_t seed) const {
    return bestOf(
        runs_, [seed](const ArchivedRun& r) { return r.mode == RunMode::Daily && r.seed == seed; });
}

std::vector<const ArchivedRun*> RunArchive::recent() const {
    std::vector<const ArchivedRun*> out;
    for (auto it = runs_.rbegin(); it != runs_.rend() && out.size() < kRecentRuns; ++it)
        out.push_back(&*it);
    return out;
}

size_t RunArchive::unsaved() const {
    size_t n = dropped_.size();
    for (const ArchivedRun& run : runs_) n += run.id == 0;
    return n;
}

std::vector<bool> RunArchive::keptMask() const {
    std::vector<bool> kept(runs_.size(), false);
    // The test keeps the unsigned subtraction from wrapping: 25 runs keep indices 5 to 24, 12 runs
    // keep all.
    const size_t recentFrom = runs_.size() > kRecentRuns ? runs_.size() - kRecentRuns : 0;
    for (size_t i = recentFrom; i < runs_.size(); ++i) kept[i] = true;
    for (const ArchivedRun* b : {best(RunMode::Normal), best(RunMode::Daily)})
        if (b) kept[static_cast<size_t>(b - runs_.data())] = true;
    return kept;
}

void RunArchive::prune() {
    const std::vector<bool> kept = keptMask();
    std::vector<ArchivedRun> stay;
    stay.reserve(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i) {
        // A dropped run with id 0 was never written, so it leaves no entry in `dropped_`.
        if (kept[i])
            stay.push_back(std::move(runs_[i]));
        else if (runs_[i].id != 0)
            dropped_.push_back(runs_[i].id);
    }
    // Pointers obtained earlier from best(), bestDaily() or recent() are invalid from here on.
    runs_ = std::move(stay);
}

bool RunArchive::save() {
    for (ArchivedRun& run : runs_)
        if (run.id == 0) run.id = nextMemoryId_++;
    dropped_.clear();
    return true;
}

}  // namespace engine
