// The state behind the one Controller, as the platform functions of sim/kernel reach it.
#pragma once

#include <memory>
#include <vector>

#include "sim/kernel/faults.h"
#include "sim/kernel/scheduler.h"

namespace sim {

struct Machine {
    explicit Machine(const Config& setup);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();

    const Config config;
    RpsAnchor anchor{};
    Faults faults;
    Scheduler scheduler{config, anchor};

    std::vector<void*> service_in_slot;
    std::vector<std::shared_ptr<void>> services;  ///< Oldest first.
};

namespace detail {
extern Machine* the_machine;
[[noreturn]] void no_machine();
}  // namespace detail

inline Machine& machine() {
    if (detail::the_machine == nullptr) detail::no_machine();
    return *detail::the_machine;
}

inline Scheduler& scheduler() {
    return machine().scheduler;
}

/// The deadline that belongs to one of the kernel's time-outs.
inline Duration deadline_of(int32_t timeout) {
    return timeout < 0 ? kNever : scheduler().now() + std::chrono::microseconds(timeout);
}

inline std::string name_or_empty(const char* name) {
    return name != nullptr ? name : "";
}

}  // namespace sim
