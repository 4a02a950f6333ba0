// Enters a failure into the status record of a transfer. The record's parameter ID stays as it is.
#pragma once

#include <cstdint>
#include <optional>

#include "drive/include/error_numbers.h"

namespace krx {

/// For `return fail(...)` from a function with an optional result.
inline std::nullopt_t fail(err_rec& status, NcErrorNumber number, uint32_t info = 0) {
    status.number = number;
    status.info = info;
    return std::nullopt;
}

/// Whether a platform call gave 0. Any other result becomes the information of the error `number`.
[[nodiscard]] inline bool succeeded(uint32_t result, NcErrorNumber number, err_rec& status) {
    if (result != 0) fail(status, number, result);
    return result == 0;
}

}  // namespace krx
