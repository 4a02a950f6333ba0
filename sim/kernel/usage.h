// What tests can see of tasks and cyclic programs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/task_class.h"

namespace sim {

/// What a task or a cyclic program has asked of the platform.
struct Usage {
    uint32_t calls = 0;
    uint32_t allocations = 0;
    uint32_t frees = 0;
    uint32_t locks = 0;  ///< Critical sections entered.
    uint32_t waits = 0;  ///< Times it slept or had to wait, also for a critical section.

    friend Usage operator+(const Usage& a, const Usage& b) {
        return {a.calls + b.calls, a.allocations + b.allocations, a.frees + b.frees, a.locks + b.locks,
                a.waits + b.waits};
    }
    friend Usage operator-(const Usage& a, const Usage& b) {
        return {a.calls - b.calls, a.allocations - b.allocations, a.frees - b.frees, a.locks - b.locks,
                a.waits - b.waits};
    }
};

/// The account of the cyclic program that the caller runs in, or else of the calling task.
Usage& current_usage();

struct TaskInfo {
    RtkIdent ident = 0;
    std::string name;
    uint32_t priority = 0;
    uint32_t stack_size = 0;  ///< As requested; the stand-in gives every task the same large stack.
    Usage usage;
};

struct ProgramInfo {
    CypHandle handle = 0;
    std::string name;
    uint32_t task_class = 0;
    uint32_t position = 0;
    bool dynamic = false;  ///< Created by a module, not a PLC program.
    bool suspended = false;
    uint32_t attachments = 0;
    uint32_t runs = 0;
    Usage usage;
};

}  // namespace sim
