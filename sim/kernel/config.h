// How a stand-in controller is set up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/task_class.h"
#include "sim/kernel/service.h"

namespace sim {

/// The environment variable SIM_SEED, or 1.
uint32_t default_seed();

struct TaskClassConfig {
    Duration cycle{};            ///< Zero: the class is not configured.
    Duration tolerance = cycle;  ///< A cycle that takes longer than cycle plus tolerance ends the run.
    Duration output_displacement{};
};

struct Config {
    uint32_t seed = default_seed();
    std::array<TaskClassConfig, TC_LAST> task_classes{{{1ms}, {2ms}, {10ms}, {20ms}, {50ms}, {100ms}, {200ms}, {1s}}};
    Duration system_tick = 1ms;
    std::string os_version = "A490";
    bool simulation_target = false;

    /// The real-time clock at the start, since 1970: 2024-05-17 12:00:00.
    Duration real_time = 1'715'947'200s;

    /// Where the free-running counters start; a value near the top tests their wrap.
    uint32_t microsecond_counter = 0;
    uint32_t tick_counter = 0;

    uint32_t heap_bytes = 256 << 20;
    uint32_t loader_priority = 100;

    /// Now and then a platform call holds up an ordinary task for up to this long, so that cycles cut into its work.
    Duration longest_stall = 200us;

    TaskClassConfig& task_class(uint32_t number) { return task_classes.at(number - TC_FIRST); }
};

/// The set-up of the controller that exists.
const Config& config();

}  // namespace sim
