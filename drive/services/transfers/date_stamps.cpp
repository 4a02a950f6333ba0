// Reads the real-time clock and formats its date.
#include "drive/services/transfers/date_stamps.h"

#include "platform/clock.h"

namespace krx {

DateRecord nc_get_date_time() {
    RtkCalendarTime now{};
    if (RtkGetRealTimeClock(&now) != RTK_OK) return {};
    return {now.year, now.month, now.day, now.hour, now.minute, now.second, static_cast<uint8_t>(now.millisecond / 10)};
}

T5Date nc_get_date_time_t5() {
    return nc_pack_date_time_t5(nc_get_date_time());
}

FixedText<31> nc_KxModDefaultNameDateTimeKey(std::string_view suffix) {
    const DateRecord now = nc_get_date_time();
    FixedText<31> name;
    format_text(name.tail(), "%02u%02u%02u%02u", now.day, now.hour, now.minute, now.second);
    name.append(suffix);
    return name;
}

FixedText<31> nc_file_date_time_string(const DateRecord& date) {
    FixedText<31> text;
    format_text(text.tail(), "_%u%02u%02u_%02u%02u%02u%02u", date.year, date.month, date.day, date.hour, date.minute,
                date.second, date.hundredths);
    return text;
}

}  // namespace krx
