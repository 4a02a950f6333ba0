// Clocks and the calendar. None of these functions waits, so all may be called from a cyclic context.
// Functions marked "by name" are not offered by every system generation and are looked up (see system.h).
#pragma once

#include <stdint.h>

#include "platform/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RtkCalendarTime {
    uint16_t year;  ///< In full, such as 2024.
    uint8_t month;  ///< 1 to 12.
    uint8_t day;    ///< 1 to 31.
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint16_t millisecond;
    uint16_t microsecond;  ///< Within the millisecond.
} RtkCalendarTime;

/// The time since 1970-01-01 00:00:00.
typedef struct SiosTime {
    uint32_t seconds;
    uint32_t nanoseconds;
} SiosTime;

typedef struct DTStructure {
    uint16_t year;    ///< In full.
    uint8_t month;    ///< 1 to 12.
    uint8_t day;      ///< 1 to 31.
    uint8_t weekday;  ///< 0 is Sunday.
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint16_t millisecond;
    uint16_t microsecond;
} DTStructure;

/// The kernel's free-running microsecond counter; wraps.
uint32_t RtkReadUsecCounter(void);

/// The real-time clock. It may be set at any time, so it can jump either way.
RtkStatus RtkGetRealTimeClock(RtkCalendarTime* time);

/// The I/O scheduler's free-running microsecond counter; wraps.
uint32_t siosGetTimeUsec(void);

/// By name. A time stamp in microseconds on the scale of siosGetTimeUsec.
uint32_t siosGetTimeStamp(void);

/// By name. The system tick, of which every cycle time is a multiple, in microseconds.
uint32_t siosGetTickUsec(void);

/// By name. The real-time clock. Returns 0.
int32_t siosClockGetTime(SiosTime* time);

/// By name. The real-time clock and the value of siosGetTimeUsec at the same instant. Returns 0.
int32_t siosGetClockAndTimeUsec(SiosTime* time, uint32_t* microseconds);

/// By name. Splits seconds since 1970 into a date and a time of day. Returns 0.
uint32_t DT_TO_DTStructure(uint32_t seconds, DTStructure* date);

/// By name. Seconds since 1970, or UINT32_MAX for a date that does not exist or is out of range. Ignores the weekday.
uint32_t DTStructure_TO_DT(const DTStructure* date);

#ifdef __cplusplus
}
#endif
