// The clock that stamps every record.
#pragma once

#include <cstdint>

#include "platform/clock.h"

inline constexpr int64_t UsecsPerSecond = 1'000'000;

/// Microseconds since 1970 and, in `siosOut` when given, the I/O scheduler's counter at that moment. The time advances
/// exactly as that counter does until the real-time clock is 100 ms away from it. For any context.
int64_t GetCurrentEpochTicks(uint32_t* siosOut);

int64_t EpochTicksOf(const RtkCalendarTime& time);

constexpr double ToSeconds(int64_t microseconds) {
    return static_cast<double>(microseconds) / UsecsPerSecond;
}
