#include <gtest/gtest.h>

#include "game/model/DailyRun.h"

namespace {

TEST(DailyRun, OneSeedPerUtcDayFromItsDateAlone) {
    struct Case {
        int64_t unix;
        const char* day;
    };
    const Case cases[] = {
        {0, "1970-01-01"},           {86399, "1970-01-01"},         {86400, "1970-01-02"},
        {-1, "1969-12-31"},          {951782400, "2000-02-29"},     {1798761600, "2027-01-01"},
        {1798848000, "2027-01-02"},  {1798934399, "2027-01-02"},    {4107542400, "2100-03-01"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::utcDay(c.unix), c.day) << c.unix;
    // The whole day shares a seed; the next day has another.
    EXPECT_EQ(game::dailySeed(1798848000), game::dailySeed(1798934399));
    EXPECT_NE(game::dailySeed(1798848000), game::dailySeed(1798934400));
    // FNV-1a of "2027-01-02": the rule is the date's text, so every build and player agrees.
    uint32_t h = 2166136261u;
    for (char ch : std::string("2027-01-02")) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    EXPECT_EQ(game::dailySeed(1798848000), h);
}

}  // namespace
