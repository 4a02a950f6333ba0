// The platform functions for clocks and the calendar.
#include "sim/kernel/clock.h"

#include "platform/clock.h"

namespace sim {
namespace {

namespace chrono = std::chrono;

// Reads time from the Clock service and converts between durations since 1970 and calendar fields.
// The counter functions share read_counter and so agree with each other, while the calendar
// functions go through split. Both DT conversions work on their arguments alone.
DTStructure split(Duration since_1970) {
    // Rounding down, not toward zero, keeps the time of day from going negative before 1970: -1 s
    // falls on 1969-12-31 and leaves 23:59:59.
    const chrono::sys_days day(chrono::floor<chrono::days>(since_1970));
    const chrono::year_month_day date(day);
    const chrono::hh_mm_ss time(since_1970 - day.time_since_epoch());
    return {
        .year = static_cast<uint16_t>(static_cast<int>(date.year())),
        .month = static_cast<uint8_t>(static_cast<unsigned>(date.month())),
        .day = static_cast<uint8_t>(static_cast<unsigned>(date.day())),
        .weekday = static_cast<uint8_t>(chrono::weekday(day).c_encoding()),
        .hour = static_cast<uint8_t>(time.hours().count()),
        .minute = static_cast<uint8_t>(time.minutes().count()),
        .second = static_cast<uint8_t>(time.seconds().count()),
        .millisecond = static_cast<uint16_t>(time.subseconds() / 1ms),
        .microsecond = static_cast<uint16_t>(time.subseconds() % 1ms / 1us),
    };
}

/// In whole microseconds, so that it keeps step with the counter.
SiosTime read_real_time() {
    const auto time = chrono::floor<chrono::microseconds>(service<Clock>().real_time());
    // The second value is in nanoseconds but a multiple of 1000: 5.0000019 s gives 5 and 1000.
    return {static_cast<uint32_t>(time / 1s), static_cast<uint32_t>(time % 1s / 1ns)};
}

uint32_t read_counter(const char* function) {
    // Comes before the reading, because a platform call can hold up the task and the value must
    // include that delay.
    platform_call(function);
    // Wraps after 2^32 microseconds, about 71.6 minutes.
    return service<Clock>().microseconds();
}

}  // namespace

extern "C" {

uint32_t RtkReadUsecCounter() {
    return read_counter(__func__);
}

uint32_t siosGetTimeUsec() {
    return read_counter(__func__);
}

uint32_t siosGetTimeStamp() {
    return read_counter(__func__);
}

uint32_t siosGetTickUsec() {
    return call_fails_if_named(__func__) ? 0 : to_microseconds(config().system_tick);
}

RtkStatus RtkGetRealTimeClock(RtkCalendarTime* time) {
    if (call_fails_if_named(__func__) || time == nullptr) return RTK_E_BAD_ARGUMENT;
    // The weekday that split also yields is not passed on.
    const DTStructure date = split(service<Clock>().real_time());
    *time = {date.year, date.month, date.day, date.hour, date.minute, date.second, date.millisecond, date.microsecond};
    return RTK_OK;
}

int32_t siosClockGetTime(SiosTime* time) {
    platform_call(__func__);
    *time = read_real_time();
    return 0;
}

// Both values belong to one instant, since the only platform call happens inside read_counter
// before either is read.
int32_t siosGetClockAndTimeUsec(SiosTime* time, uint32_t* microseconds) {
    *microseconds = read_counter(__func__);
    *time = read_real_time();
    return 0;
}

uint32_t DT_TO_DTStructure(uint32_t seconds, DTStructure* date) {
    platform_call(__func__);
    *date = split(chrono::seconds(seconds));
    return 0;
}

uint32_t DTStructure_TO_DT(const DTStructure* date) {
    platform_call(__func__);
    const chrono::year_month_day day{chrono::year(date->year), chrono::month(date->month), chrono::day(date->day)};
    // Rejects dates such as 30 February before sys_days converts them. Weekday, milliseconds and
    // microseconds are ignored.
    if (!day.ok() || date->hour >= 24 || date->minute >= 60 || date->second >= 60) return UINT32_MAX;
    const chrono::seconds time = chrono::sys_days(day).time_since_epoch() + chrono::hours(date->hour) +
                                 chrono::minutes(date->minute) + chrono::seconds(date->second);
    // UINT32_MAX marks an error, so the last time that converts is one second below it. Dates
    // before 1970 are negative and fail too.
    return time.count() >= 0 && time.count() < UINT32_MAX ? static_cast<uint32_t>(time.count()) : UINT32_MAX;
}

}  // extern "C"
}  // namespace sim
