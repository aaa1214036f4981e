#include "platform/time/WallClock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace engine {

WallClock::WallClock() : source_(&WallClock::systemLocalTicks) {}

WallClock::WallClock(Source source) : source_(std::move(source)) {}

namespace {

constexpr int64_t kMaxTicks = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinTicks = std::numeric_limits<int64_t>::min();

// The clock can be set anywhere, as often as a script likes: at the ends of the tick range it
// stays there instead of wrapping round.
int64_t addTicks(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? kMaxTicks : kMinTicks;
}

int64_t subTicks(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? kMaxTicks : kMinTicks;
}

}  // namespace

int64_t WallClock::now() const {
    return addTicks(source_(), offset_);
}

void WallClock::set(int64_t ticks) {
    offset_ = subTicks(ticks, source_());
}

void WallClock::shift(double seconds) {
    const double ticks = seconds * static_cast<double>(kTicksPerSecond);
    // A shift as long as the range itself (infinity included) goes to that end of it; not a
    // number moves nothing.
    if (ticks >= 9.2e18)
        offset_ = kMaxTicks;
    else if (ticks <= -9.2e18)
        offset_ = kMinTicks;
    else if (!std::isnan(ticks))
        offset_ = addTicks(offset_, static_cast<int64_t>(std::llround(ticks)));
}

int64_t WallClock::systemLocalTicks() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    const int64_t utcTicks =
        duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(since).count();
    const std::time_t t = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is seconds east of UTC, daylight saving included.
    return kUnixEpochTicks + utcTicks + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

int64_t WallClock::ticksOf(int year, int month, int day, int hour, int minute, int second) {
    // Days since 1970-01-01 of a proleptic Gregorian date (the civil-days algorithm).
    const int64_t y = year - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March counts as month 0, so a leap day ends its year: 1970-01-01 gives y 1969, mp 10, doy
    // 306, doe 135080 and days 0.
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    const int64_t seconds = days * 86400 + hour * 3600LL + minute * 60LL + second;
    return kUnixEpochTicks + seconds * kTicksPerSecond;
}

}  // namespace engine
