// How transfers report: forms of `set_error` for the results that they deal in, and the flags of their requesters.
#pragma once

#include <atomic>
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

/// Sets a done or error flag that another task polls, after all the results that go with it.
inline void raise_flag(uint8_t& flag) {
    std::atomic_ref(flag).store(1, std::memory_order_release);
}

}  // namespace krx
