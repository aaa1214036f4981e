// What a leaderboard row shows of a name and a date.
#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "game/ui/LeaderboardLayer.h"

namespace game {
namespace {

using LL = LeaderboardLayer;

TEST(LeaderboardLayer, NamesAreCutToTheColumnAndCleanedOfControlBytes) {
    struct Case {
        const char* name;
        std::string player;
        bool you;
        std::string shown;
    };
    const Case cases[] = {
        {"a short name stands as it is", "ana", false, "ana"},
        {"the current player is marked", "ana", true, "ana  (you)"},
        {"a name of the longest length is not cut", "abcdefghijk", false, "abcdefghijk"},
        {"a longer one ends in an ellipsis", "maximilian.vanderberg", true,
         "maximilian.\xE2\x80\xA6  (you)"},
        {"a cut never splits a character", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         false, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
        {"control bytes are shown escaped", "a\x1b[2Jb", false, "a\\x1b[2Jb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LL::playerText(c.player, c.you), c.shown);
    }
}

TEST(LeaderboardLayer, LongPlayerCellsShrinkButStayReadable) {
    const float row = LL::playerFontSize("ana  (you)");
    EXPECT_EQ(LL::playerFontSize("Player  (you)"), row) << "the usual cell keeps the row's size";
    const std::string longest = LL::playerText("maximilian.vanderberg", true);
    const float small = LL::playerFontSize(longest);
    EXPECT_LT(small, row);
    EXPECT_GE(small, 28.0f);
}

TEST(LeaderboardLayer, DatesAreTheCivilDayOfTheReport) {
    EXPECT_EQ(LL::dateText(0), "1970-01-01");
    EXPECT_EQ(LL::dateText(951782400), "2000-02-29");
    EXPECT_EQ(LL::dateText(1767268799), "2026-01-01");
    EXPECT_EQ(LL::dateText(-1), "1969-12-31");
}

TEST(LeaderboardLayer, AStoredDateOutsideFourDigitYearsIsUnknown) {
    struct Case {
        int64_t seconds;
        const char* shown;
    };
    const Case cases[] = {
        {-62135596800, "0001-01-01"},
        {253402300799, "9999-12-31"},
        {-62135596801, LL::UNKNOWN_DATE},
        {253402300800, LL::UNKNOWN_DATE},
        {std::numeric_limits<int64_t>::min(), LL::UNKNOWN_DATE},
        {std::numeric_limits<int64_t>::max(), LL::UNKNOWN_DATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(LL::dateText(c.seconds), c.shown);
    }
}

}  // namespace
}  // namespace game
