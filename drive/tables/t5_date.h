// The date record, and its five-byte packed form that modules and drives carry.
#pragma once

#include <array>
#include <cstdint>

namespace krx {

struct DateRecord {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};
static_assert(sizeof(DateRecord) == 8);

/// The fields of a date record in 7, 4, 5, 5, 6, 6 and 7 bits, most significant bit first. Covers 1990 to 2089.
using T5Date = std::array<uint8_t, 5>;

T5Date nc_pack_date_time_t5(const DateRecord& date);
DateRecord unpack_date_time_t5(const T5Date& packed);

}  // namespace krx
