// Forms of `set_error` for the results that transfers deal in.
#pragma once

#include <cstdint>
#include <optional>

#include "drive/core/support/status.h"

namespace krx {

/// For `return fail(...)` from a function with an optional result.
inline std::nullopt_t fail(err_rec& status, NcErrorNumber number, uint32_t info = 0) {
    set_error(status, number, info);
    return std::nullopt;
}

/// Whether a platform call gave 0. Any other result becomes the information of the error `number`.
[[nodiscard]] inline bool succeeded(uint32_t result, NcErrorNumber number, err_rec& status) {
    return result == 0 || set_error(status, number, result);
}

}  // namespace krx
