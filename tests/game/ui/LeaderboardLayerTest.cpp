// What a leaderboard row shows of a name and a date.
#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "game/ui/LeaderboardLayer.h"

namespace game {
namespace {

using LL = LeaderboardLayer;

// The limit is 11 bytes, not characters: six two-byte letters make 12 bytes, and a cut after byte
// 11 would split the sixth, so five letters (10 bytes) stay. The ellipsis and the two-space marker
// are added after the cut and do not count towards it.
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
    // This cell holds 11 bytes of name, the ellipsis and the marker, as any long plain name of the
    // current player does.
    const std::string longest = LL::playerText("maximilian.vanderberg", true);
    const float small = LL::playerFontSize(longest);
    EXPECT_LT(small, row);
    EXPECT_GE(small, 28.0f);
}

// Seconds count from 1970 in UTC and are rounded down to a day. -1 has to give 1969-12-31; a
// division that drops the fraction would turn it into day 0. 1767268799 is 11:59:59 on its day, so
// the time of day must not shift the date.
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
    // The first second of year 1 and the last second of year 9999 still show a date; one second
    // further either way does not.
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

TEST(LeaderboardLayer, AServersNameShrinksThenIsCutWholeCharactersAtATime) {
    // A short name keeps the row's size, a server's default nearly; wider ones get smaller,
    // down to the smallest.
    EXPECT_EQ(LL::fitOnlineName("Ada").text, "Ada");
    EXPECT_FLOAT_EQ(LL::fitOnlineName("Ada").fontSize, 40.0f);
    EXPECT_EQ(LL::fitOnlineName("Player 123456").text, "Player 123456");
    EXPECT_GE(LL::fitOnlineName("Player 123456").fontSize, 34.0f);
    // Wider than the thirteen-character name above, this one drops below size 34 but still fits at
    // 26 or more, so its text stays whole.
    const LL::FittedName mid = LL::fitOnlineName("Alexandra Smith");
    EXPECT_EQ(mid.text, "Alexandra Smith");
    EXPECT_LT(mid.fontSize, 34.0f);
    EXPECT_GE(mid.fontSize, 26.0f);
    // Too wide at the smallest size: cut, with an ellipsis, at a character's start.
    const std::string wide =
        "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"
        "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89";  // twelve \u00c9
    const LL::FittedName cut = LL::fitOnlineName(wide);
    EXPECT_FLOAT_EQ(cut.fontSize, 26.0f);
    // Guards the substr calls below: with fewer than three bytes, size() - 3 would wrap round to a
    // huge unsigned value. It also shows that some of the name is left beside the ellipsis.
    ASSERT_GT(cut.text.size(), 3u);
    EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\xE2\x80\xA6");
    const std::string kept = cut.text.substr(0, cut.text.size() - 3);
    EXPECT_EQ(kept.size() % 2, 0u) << "whole two-byte characters only";
    EXPECT_LT(kept.size(), wide.size());
    // Control bytes never reach the screen.
    EXPECT_EQ(LL::fitOnlineName("a\x1b[2Jb").text.find('\x1b'), std::string::npos);
    EXPECT_EQ(LL::fitOnlineName("").text, "");
}

}  // namespace
}  // namespace game
