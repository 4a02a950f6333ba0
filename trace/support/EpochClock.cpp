/*
 * Combines a real-time clock with the I/O scheduler's counter: the clock gives the date, the
 * counter the steps between calls. The source is chosen at the first call and kept; the last
 * result is shared by all callers under the interrupt lock.
 */
#include "trace/support/EpochClock.h"

#include <atomic>
#include <cstdlib>

#include "trace/support/Mutex.h"
#include "trace/support/System.h"

namespace {

constexpr int64_t MaxFollowedInterval = 1'000'000'000;  // Well within one turn of the 32-bit counter.
constexpr int64_t MaxDeviation = 99'999;

struct Reading {
    int64_t epoch;
    uint32_t sios;
};

using RawTimeSource = Reading (*)();

std::atomic<decltype(&siosGetClockAndTimeUsec)> clockQuery;

Reading _GetRawTimeAndUsecViaYtApi() {
    SiosTime time{};
    uint32_t sios = 0;
    clockQuery.load()(&time, &sios);
    // Rounds to the nearest microsecond, a half downwards: 1500 ns give 1, 1501 ns give 2.
    return {time.seconds * UsecsPerSecond + (time.nanoseconds + 499) / 1000, sios};
}

Reading _GetTimeViaRtkRealtimeCalc() {
    RtkCalendarTime time{};
    RtkGetRealTimeClock(&time);
    return {EpochTicksOf(time), siosGetTimeUsec()};
}

RawTimeSource ChooseSource() {
    static std::atomic<RawTimeSource> source;
    if (source == nullptr) {
        // Set before `source`, so whoever sees a source chosen also finds the function it calls.
        clockQuery = FindFunction<decltype(siosGetClockAndTimeUsec)>("siosGetClockAndTimeUsec");
        source = clockQuery != nullptr ? _GetRawTimeAndUsecViaYtApi : _GetTimeViaRtkRealtimeCalc;
    }
    return source;
}

}  // namespace

int64_t EpochTicksOf(const RtkCalendarTime& time) {
    // Years begin in March here, which puts the leap day at their end; 1959 / 64 is the mean length of a month.
    const bool early = time.month <= 2;
    const int32_t year = early ? time.year - 1 : time.year;
    const int32_t month = early ? time.month + 13 : time.month + 1;
    // 1 January 1970 is month 14 of 1969: 719177 + 428 + 1 - 15 - 719591 = 0.
    const int64_t days = year * 36525 / 100 + month * 1959 / 64 + time.day - (3 * (year / 100) + 3) / 4 - 719591;
    const int64_t seconds = ((days * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
    return (seconds * 1000 + time.millisecond) * 1000 + time.microsecond;
}

int64_t GetCurrentEpochTicks(uint32_t* siosOut) {
    static int64_t LastSavedEpochTime = -1;
    static uint32_t LastSavedSiosTime = 0;

    const RawTimeSource read = ChooseSource();
    const KX::Core::InterruptLock lock;
    Reading now = read();
    const int64_t interval = now.epoch - LastSavedEpochTime;
    if (interval >= 0 && interval < MaxFollowedInterval) {
        // The unsigned subtraction survives a wrap of the counter. If the clock advanced 2000 and
        // the counter 1990, the deviation is -10 and the time advances 1990. As the corrected time
        // is saved, the deviation is the whole drift so far; once too large, the clock's time is
        // taken unchanged.
        const int64_t deviation = static_cast<int64_t>(now.sios - LastSavedSiosTime) - interval;
        if (std::abs(deviation) <= MaxDeviation) now.epoch += deviation;
    }
    LastSavedEpochTime = now.epoch;
    LastSavedSiosTime = now.sios;
    if (siosOut != nullptr) *siosOut = now.sios;
    return now.epoch;
}
