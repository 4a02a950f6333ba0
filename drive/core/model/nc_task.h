// What the manager remembers of each of its tasks and cyclic programs.
#pragma once

#include <array>
#include <cstdint>

namespace krx {

struct nc_task {
    uint8_t task_class = 0;
    uint32_t ident = 0;   ///< 0 without a task.
    uint32_t handle = 0;  ///< A task's subscription to its class's event, or the cyclic program.
    bool cyclic_program = false;
    std::array<char, 20> name{};
};

}  // namespace krx
