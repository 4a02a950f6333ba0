// Starts and ends the manager's tasks, and asks for the timing of task classes. Every failure is logged.
// Not for cyclic code.
#pragma once

#include <cstdint>
#include <optional>

#include "drive/core/model/nc_list.h"

namespace krx {

/// The event with which a task class wakes a task from `nc_task_install`.
inline constexpr uint32_t kCycleEvent = 1;

/// Creates a task, named in `task`, that gets `kCycleEvent` at the start of each cycle of the class.
[[nodiscard]] bool nc_task_install(uint8_t task_class, nc_task& task, RtkTaskEntry entry, void* argument);

/// The body of such a task: calls `cycle` after each event, and never returns.
[[noreturn]] void run_every_cycle(CypEntry cycle, void* argument);

/// Has the task class call `function` in each cycle. Needs `functions.cyclic_programs`.
[[nodiscard]] bool nc_task_function_install_cyp(const YtFunct& functions, uint8_t task_class, nc_task& task,
                                                CypEntry function, void* argument, uint8_t position);

// For the tasks that run next to a task class without following its cycle. They need the I/O image's functions.

[[nodiscard]] std::optional<uint32_t> cyclic_priority_of(const YtFunct& functions, uint8_t task_class);
[[nodiscard]] bool nc_task_create(nc_task& task, uint32_t priority, RtkTaskEntry entry, void* argument);

/// Has `cycle` run in each cycle of the class: as a cyclic program where the system has those, else by a task that runs
/// `body`.
[[nodiscard]] bool install_cyclic_work(const YtFunct& functions, uint8_t task_class, nc_task& task, CypEntry cycle,
                                       RtkTaskEntry body, void* argument);

/// Ends whatever the context holds.
void nc_task_delete(const YtFunct& functions, nc_task& task);

/// Times are microseconds; after a success `cycle_time` is not 0.
[[nodiscard]] NcErrorNumber nc_get_taskclass_info(uint8_t task_class, uint32_t& cycle_time, uint32_t& max_cycle_time);

/// `cycle_time` is not 0.
void init_tk_values(NcMod& drive, uint32_t cycle_time, uint32_t max_cycle_time);

}  // namespace krx
