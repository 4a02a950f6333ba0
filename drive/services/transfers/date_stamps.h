// The current date, in the forms in which modules and the names of data objects carry it.
#pragma once

#include <string_view>

#include "drive/core/support/text.h"
#include "drive/tables/t5_date.h"

namespace krx {

/// All zero when the real-time clock cannot be read.
DateRecord nc_get_date_time();
T5Date nc_get_date_time_t5();

/// Day, hour, minute and second as eight digits, then the suffix: "17134559$j".
FixedText<31> nc_KxModDefaultNameDateTimeKey(std::string_view suffix);

/// What a dated file has behind its name: "_20240517_13455912".
FixedText<31> nc_file_date_time_string(const DateRecord& date);

}  // namespace krx
