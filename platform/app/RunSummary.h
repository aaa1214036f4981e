#pragma once
/// The score distribution of a batch of built-in player runs: the five-number summary and how
/// many runs lasted a minute. Quartiles interpolate linearly between the closest ranks (the
/// median of an even count is the mean of the middle two).

#include <vector>

namespace engine {

struct RunOutcome {
    int score = 0;
    double seconds = 0.0;  ///< game seconds played
};

struct RunSummary {
    int runs = 0;
    int minScore = 0, maxScore = 0;
    double q1Score = 0.0, medianScore = 0.0, q3Score = 0.0;
    int lastedMinute = 0;  ///< runs that played at least 60 game seconds
};

/// A batch needs at least one run; an empty batch summarises to zeros.
RunSummary summarizeRuns(const std::vector<RunOutcome>& runs);

/// The `p` quantile (0..1) of `sorted` (ascending, not empty), linearly interpolated.
double quantile(const std::vector<int>& sorted, double p);

}  // namespace engine
