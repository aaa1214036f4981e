#pragma once
/// The daily run: one track a day, the same for every player. Its seed comes from the UTC date
/// alone: the 32-bit FNV-1a hash of the date written "YYYY-MM-DD", with 0 (no seed) mapped to 1.
/// 2027-01-02 gives the same track to everyone from 00:00 to 24:00 UTC that day.

#include <cstdint>
#include <string>

namespace game {

/// "YYYY-MM-DD" of the UTC day that holds `unixSeconds`.
std::string utcDay(int64_t unixSeconds);
/// The daily run's seed for the UTC day that holds `unixSeconds`.
uint32_t dailySeed(int64_t unixSeconds);

}  // namespace game
