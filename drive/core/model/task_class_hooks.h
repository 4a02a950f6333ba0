// What runs in the cycles of task classes other than the manager's. A hook is set once, and never removed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "drive/core/model/nc_task.h"
#include "drive/include/requests.h"
#include "platform/task_class.h"

namespace krx {

struct nc_list;

/// The hooks of one task class. The idle task writes the flags, each after what it announces.
struct TaskClassHooks {
    nc_list* manager = nullptr;
    uint8_t task_class = 0;
    nc_task task;             ///< The manager's own class has none: the NC application task calls its function.
    uint32_t cycle_time = 0;  ///< Microseconds; 0 until the task is installed.

    std::atomic<bool> in_controller{false};  ///< The class computes drives.
    std::atomic<bool> has_function{false};
    TcHookRec function{};
    std::atomic<bool> plcopen{false};  ///< The class exchanges PLCopen cyclic data.
};

struct ManagerHooks {
    std::array<TaskClassHooks, TC_LAST> classes;
    TcHookRec plcopen{};  ///< The PLCopen library fills this in; all classes share it.

    /// `task_class` is 1 to 8.
    TaskClassHooks& of(uint8_t task_class) { return classes[task_class - TC_FIRST]; }
    const TaskClassHooks& of(uint8_t task_class) const { return classes[task_class - TC_FIRST]; }
};

inline constexpr uint8_t kLastCyclicDataTaskClass = 3;

/// The memory through which the PLCopen library exchanges a channel's cyclic user data.
struct PlcOpenCyclicData {
    bool configured = false;
    std::array<uint8_t, 32> output{};
    std::array<uint8_t, 40> input{};
};

}  // namespace krx
