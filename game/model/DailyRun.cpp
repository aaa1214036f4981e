/*
 * Turns a Unix time into its UTC date text and hashes that text into the day's seed. Both steps
 * are pure arithmetic on the argument, so equal days give equal seeds on any machine.
 */
#include "game/model/DailyRun.h"

#include <cstdio>

namespace game {
namespace {

/// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the C library's time
/// zone or range limits.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Counts from 1 March of year 0, which puts the leap day at the end of each counted year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the counted year, so they belong to the next civil one.
    y += m <= 2;
}

}  // namespace

std::string utcDay(int64_t unixSeconds) {
    // Rounds down, not toward zero: -1 second is day -1, 1969-12-31.
    int64_t days = unixSeconds / 86400 - (unixSeconds % 86400 < 0 ? 1 : 0);
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return text;
}

uint32_t dailySeed(int64_t unixSeconds) {
    uint32_t h = 2166136261u;
    for (char c : utcDay(unixSeconds)) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h == 0 ? 1 : h;
}

}  // namespace game
