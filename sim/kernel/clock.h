// The controller's clocks, all derived from virtual time. Reading them here is no platform call.
#pragma once

#include <cstdint>

#include "sim/kernel/config.h"

namespace sim {

class Clock {
public:
    /// The value of siosGetTimeUsec and RtkReadUsecCounter.
    uint32_t microseconds() const { return counter_start_ + to_microseconds(now()); }

    /// The real-time clock, since 1970.
    Duration real_time() const { return real_time_start_ + now(); }
    void set_real_time(Duration time) { real_time_start_ = time - now(); }

private:
    uint32_t counter_start_ = config().microsecond_counter;
    Duration real_time_start_ = config().real_time;
};

}  // namespace sim
