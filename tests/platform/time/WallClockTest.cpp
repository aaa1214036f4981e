/*
 * Checks the conversion of calendar dates to ticks and a clock that adds an adjustable offset to a
 * source, here a plain variable the test moves by hand.
 */
#include "platform/time/WallClock.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(WallClock, TicksCountFromTheZeroDateTime) {
    EXPECT_EQ(WallClock::ticksOf(1, 1, 1), 0);
    EXPECT_EQ(WallClock::ticksOf(1970, 1, 1), WallClock::kUnixEpochTicks);
    EXPECT_EQ(WallClock::ticksOf(2000, 3, 1) - WallClock::ticksOf(2000, 2, 28),
              2 * 86400 * WallClock::kTicksPerSecond);  // 2000 was a leap year
    EXPECT_EQ(WallClock::ticksOf(2026, 1, 1, 12, 0, 1) - WallClock::ticksOf(2026, 1, 1, 12),
              WallClock::kTicksPerSecond);
}

TEST(WallClock, SettingItForwardOrBackLeavesItsSourceRunning) {
    int64_t source = 1000;
    WallClock clock([&] { return source; });
    // 2.5 s are 25,000,000 ticks, so a second has 10,000,000.
    clock.shift(-2.5);
    EXPECT_EQ(clock.now(), 1000 - 25'000'000);
    source += 10;
    EXPECT_EQ(clock.now(), 1010 - 25'000'000);
    // Setting changes the offset, not the source: 7 more source ticks give 5 + 7 = 12.
    clock.set(5);
    EXPECT_EQ(clock.now(), 5);
    source += 7;
    EXPECT_EQ(clock.now(), 12);
}

TEST(WallClock, TheSystemClockIsAfterThisCodeWasWritten) {
    EXPECT_GT(WallClock().now(), WallClock::ticksOf(2024, 1, 1));
}

}  // namespace
}  // namespace engine
