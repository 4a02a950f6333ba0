// The operating system's 10-millisecond tick, in which the start-up and the acyclic channel count their time.
#pragma once

#include <cstdint>

#include "platform/kernel.h"
#include "platform/system.h"

namespace krx {

inline constexpr uint32_t kTicksPerSecond = 1'000'000 / RPS_TICK_USEC;

[[nodiscard]] inline uint32_t nc_ticks() {
    return GetRpsAnchorAddress(0)->tick_count;
}

/// Also right when the counter has wrapped in between.
[[nodiscard]] inline uint32_t ticks_since(uint32_t start) {
    return nc_ticks() - start;
}

/// 0 only gives up the processor. Not for cyclic code.
inline void nc_wait_ticks(uint32_t ticks) {
    RtkSleepTaskUsec(ticks * RPS_TICK_USEC);
}

}  // namespace krx
