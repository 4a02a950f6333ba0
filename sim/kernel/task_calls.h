// Task events for the other parts of the kernel.
#pragma once

#include <cstdint>

namespace sim {

struct Task;

/// The task with this ident, or the caller for RTK_CURRENT_TASK. A stale ident ends the run.
Task& task_of(uint32_t ident);

void send_events(Task& task, uint32_t events);

}  // namespace sim
