/*
 * Checks the score quartiles and the count of minute-long runs that summarizeRuns derives from a
 * batch, including an empty one.
 */
#include "platform/app/RunSummary.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RunSummary, FiveNumbersAndTheRunsThatLastedAMinute) {
    struct Case {
        std::vector<RunOutcome> runs;
        int min;
        double q1, median, q3;
        int max, lastedMinute;
    };
    // Quartiles interpolate between sorted scores at position q * (n - 1). For 10, 20, 30, 40 the
    // first quartile sits at 0.75, giving 10 + 0.75 * 10 = 17.5. The input is unsorted on purpose.
    // A run of 59.9999999 s counts as a full minute but 59.9 s does not, so the limit allows for
    // rounding in summed frame times.
    const Case cases[] = {
        {{{7, 3.0}}, 7, 7, 7, 7, 7, 0},
        {{{5, 60.0}, {1, 10.0}, {3, 59.9}}, 1, 2, 3, 4, 5, 1},
        {{{40, 600.0}, {10, 61.0}, {20, 20.0}, {30, 59.9999999}}, 10, 17.5, 25, 32.5, 40, 3},
        {{{2, 1}, {2, 1}, {2, 1}, {9, 1}, {2, 1}}, 2, 2, 2, 2, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs.size());
        const RunSummary s = summarizeRuns(c.runs);
        EXPECT_EQ(s.runs, static_cast<int>(c.runs.size()));
        EXPECT_EQ(s.minScore, c.min);
        EXPECT_DOUBLE_EQ(s.q1Score, c.q1);
        EXPECT_DOUBLE_EQ(s.medianScore, c.median);
        EXPECT_DOUBLE_EQ(s.q3Score, c.q3);
        EXPECT_EQ(s.maxScore, c.max);
        EXPECT_EQ(s.lastedMinute, c.lastedMinute);
    }
}

TEST(RunSummary, AnEmptyBatchIsAllZeros) {
    const RunSummary s = summarizeRuns({});
    EXPECT_EQ(s.runs, 0);
    EXPECT_EQ(s.maxScore, 0);
    EXPECT_EQ(s.lastedMinute, 0);
}

}  // namespace
}  // namespace engine
