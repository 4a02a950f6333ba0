// Relations between cycle times.
#pragma once

#include <algorithm>
#include <cstdint>

namespace krx {

/// Whether one is a whole multiple of the other.
[[nodiscard]] constexpr bool integral_ratio(uint32_t a, uint32_t b) {
    return a != 0 && b != 0 && std::max(a, b) % std::min(a, b) == 0;
}

}  // namespace krx
