// Enters a failure into a status record.
#pragma once

#include <cstdint>

#include "drive/include/error_numbers.h"

namespace krx {

/// The record's parameter ID stays as it is. Always false, for `return set_error(...)`.
inline bool set_error(err_rec& status, NcErrorNumber number, uint32_t info = 0) {
    status.number = number;
    status.info = info;
    return false;
}

}  // namespace krx
