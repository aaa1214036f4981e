#pragma once
/// The daily run: one track a day, the same for every player. Its seed comes from the UTC date
/// alone: the 32-bit FNV-1a hash of the date written "YYYY-MM-DD", with 0 (no seed) mapped to 1.
/// 2027-01-02 gives the same track to everyone from 00:00 to 24:00 UTC that day.
///
/// A live session (the window, the browser) launches with the seed of the UTC day it starts in,
/// so its replays carry that seed; the "Daily" entry draws the run's track afresh from
/// `dailyTrackSeed` of it, so the track is the day's alone, whatever was played before, and
/// differs from the session's first normal run.

#include <cstdint>
#include <string>

namespace game {

/// "YYYY-MM-DD" of the UTC day that holds `unixSeconds`.
std::string utcDay(int64_t unixSeconds);
/// The daily run's seed for the UTC day that holds `unixSeconds`.
uint32_t dailySeed(int64_t unixSeconds);
/// The seed the daily run's track is drawn from, given the day's seed.
constexpr uint32_t dailyTrackSeed(uint32_t daySeed) {
    return daySeed ^ 0x9E3779B9u;
}

}  // namespace game
