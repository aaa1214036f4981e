/*
 * Tests a clock that adds an adjustable offset to a tick source, at ten million ticks a second.
 * Most tests feed it from a local variable captured by reference, so time passes only when the
 * test changes that variable. Shifts add up in the offset, while setting the clock replaces the
 * offset so that it reads the given value. Both the offset and the reading stop at the ends of the
 * 64-bit range.
 */
#include "platform/time/WallClock.h"

#include <gtest/gtest.h>

#include <limits>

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
    clock.shift(-2.5);
    EXPECT_EQ(clock.now(), 1000 - 25'000'000);
    source += 10;
    EXPECT_EQ(clock.now(), 1010 - 25'000'000);
    // With the source at 1010 this makes the offset -1005 and drops the earlier shift, so a source
    // of 1017 reads 12.
    clock.set(5);
    EXPECT_EQ(clock.now(), 5);
    source += 7;
    EXPECT_EQ(clock.now(), 12);
}

TEST(WallClock, SetFarAwayItStopsAtTheEndsOfItsRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t source = WallClock::ticksOf(2026, 1, 1);
    WallClock clock([&] { return source; });
    // Each shift is 1e17 ticks and the range ends near 9.22e18, so the 93rd reaches the end.
    for (int i = 0; i < 1000; ++i) clock.shift(1e10);  // a script's longest shift, repeated
    EXPECT_EQ(clock.offset(), kMax);
    EXPECT_EQ(clock.now(), kMax);
    source += 5;
    EXPECT_EQ(clock.now(), kMax) << "the source running on does not wrap it round";
    for (int i = 0; i < 100; ++i) clock.shift(-1e10);
    // The total of 1e19 does not fit in int64_t, hence two steps. Nothing of the excess from the
    // earlier shifts is remembered.
    EXPECT_EQ(clock.offset(), kMax - 5'000'000'000'000'000'000 - 5'000'000'000'000'000'000);
    EXPECT_EQ(clock.now(), source + clock.offset()) << "back in range, exact again";
    for (int i = 0; i < 3000; ++i) clock.shift(-1e10);
    EXPECT_EQ(clock.offset(), kMin);
    EXPECT_EQ(clock.now(), source + kMin);
    source = -10;
    EXPECT_EQ(clock.now(), kMin) << "a source before the zero date-time stops at the end too";
    clock.shift(std::numeric_limits<double>::infinity());
    EXPECT_EQ(clock.offset(), kMax);
    clock.shift(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(clock.offset(), kMax) << "not a number moves nothing";
    clock.shift(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(clock.offset(), kMin);
    source = 10;
    // The offset becomes kMax - 10, so the next tick of the source would pass the end.
    clock.set(kMax);
    EXPECT_EQ(clock.now(), kMax);
    source += 1;
    EXPECT_EQ(clock.now(), kMax);
}

TEST(WallClock, TheSystemClockIsAfterThisCodeWasWritten) {
    EXPECT_GT(WallClock().now(), WallClock::ticksOf(2024, 1, 1));
}

}  // namespace
}  // namespace engine
