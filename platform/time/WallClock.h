#pragma once
/// The device's wall clock: local date and time in 100-nanosecond ticks since 1 January of
/// year 1, 00:00:00 (the zero date-time). Unlike the frame clock it knows nothing of pauses or
/// time scale: rules about real time between two presses read it.
///
/// Injectable: a clock either follows the system's local time or a virtual source (the
/// headless driver's frame clock, so runs repeat), and scripts and tests set it forward or
/// back as a user changing the device's clock would. Setting it never moves its source.

#include <cstdint>
#include <functional>

namespace engine {

class WallClock {
public:
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    /// Ticks from the zero date-time to 1970-01-01 00:00:00.
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    /// Ticks of a source: the local date-time before any setting.
    using Source = std::function<int64_t()>;

    /// The system's local time (UTC plus the local offset).
    WallClock();
    explicit WallClock(Source source);

    /// Local date-time now, in ticks. A clock set past either end of the int64 range stops
    /// there (INT64_MIN or INT64_MAX) rather than wrapping round.
    int64_t now() const;
    /// Moves the clock by `seconds` (negative sets it back), saturating as `now` does.
    void shift(double seconds);
    /// Sets the clock to `ticks` now; it runs on from there.
    void set(int64_t ticks);
    /// How far the clock has been set away from its source, in ticks.
    int64_t offset() const { return offset_; }

    /// The system's local time in ticks.
    static int64_t systemLocalTicks();
    /// A civil date-time as ticks (no time zone: the caller's local time).
    static int64_t ticksOf(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0);

private:
    Source source_;
    int64_t offset_ = 0;
};

/// Where a virtual wall clock (repeatable runs) starts: 2026-01-01 12:00:00 local time.
inline const int64_t kVirtualWallClockStart = WallClock::ticksOf(2026, 1, 1, 12);

}  // namespace engine
