/*
 * Reduces a batch of runs to a sorted score list and reads the extremes, quartiles and median from
 * it; the interpolation relies on that sorting and on the list not being empty.
 */
#include "platform/app/RunSummary.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// A minute of play, less the rounding of summed frame times.
constexpr double kMinute = 60.0 - 1e-6;

}  // namespace

double quantile(const std::vector<int>& sorted, double p) {
    const double at = std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // At p = 1 the rank is the last index, so the upper neighbour is held there. For {1, 2, 3, 4}
    // and p = 0.25 the rank is 0.75, giving 1 + 0.75 * (2 - 1) = 1.75.
    const size_t above = std::min(below + 1, sorted.size() - 1);
    const double frac = at - static_cast<double>(below);
    return sorted[below] + frac * (sorted[above] - sorted[below]);
}

RunSummary summarizeRuns(const std::vector<RunOutcome>& runs) {
    RunSummary s;
    s.runs = static_cast<int>(runs.size());
    if (runs.empty()) return s;
    std::vector<int> scores;
    scores.reserve(runs.size());
    for (const RunOutcome& r : runs) {
        scores.push_back(r.score);
        s.lastedMinute += r.seconds >= kMinute;
    }
    std::sort(scores.begin(), scores.end());
    s.minScore = scores.front();
    s.q1Score = quantile(scores, 0.25);
    s.medianScore = quantile(scores, 0.5);
    s.q3Score = quantile(scores, 0.75);
    s.maxScore = scores.back();
    return s;
}

}  // namespace engine
