// The life of the machine, and the functions of service.h on top of it.
#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace sim {

// A Machine registers itself here when it is constructed, and machine() aborts while none is
// registered. The free functions below mostly pass their work on to its scheduler and its faults.
// Services are owned by `services` in order of creation, while `service_in_slot` only points to
// them for a quick lookup by number.
Machine* detail::the_machine = nullptr;

void detail::no_machine() {
    std::fputs("The platform was used while no sim::Controller exists.\n", stderr);
    std::abort();
}

Machine::Machine(const Config& setup) : config(setup) {
    // The throw leaves the first machine registered, since no destructor runs for an object whose
    // constructor did not finish.
    if (detail::the_machine != nullptr) throw std::logic_error("only one sim::Controller can exist at a time");
    config.os_version.copy(anchor.os_version, sizeof anchor.os_version);
    anchor.tick_count = config.tick_counter;
    anchor.target_kind = config.simulation_target ? RPS_TARGET_SIMULATION : RPS_TARGET_HARDWARE;
    detail::the_machine = this;
}

Machine::~Machine() {
    // Stops all tasks but the host and gives up their locks, so that the services' destructors do
    // not wait for a task that never runs again.
    scheduler.freeze();
    // A service's destructor may still use older services, or bring a new one to life.
    while (!services.empty()) {
        // Keeps the service alive until the end of this pass, when its slot is already empty: its
        // destructor cannot find itself there.
        const std::shared_ptr<void> newest = std::move(services.back());
        services.pop_back();
        std::ranges::replace(service_in_slot, newest.get(), nullptr);
    }
    // Comes last, because the services' destructors still reach the machine through this pointer.
    detail::the_machine = nullptr;
}

size_t detail::new_service_slot() {
    static size_t slots = 0;
    return slots++;
}

void* detail::find_service(size_t slot) {
    const std::vector<void*>& slots = machine().service_in_slot;
    return slot < slots.size() ? slots[slot] : nullptr;
}

void detail::keep_service(size_t slot, std::shared_ptr<void> service) {
    std::vector<void*>& slots = machine().service_in_slot;
    // Never shrinks the table: keeping slot 2 after slot 5 leaves six entries.
    slots.resize(std::max(slots.size(), slot + 1));
    slots[slot] = service.get();
    machine().services.push_back(std::move(service));
}

uint32_t default_seed() {
    const char* text = std::getenv("SIM_SEED");
    // Base 0 takes decimal, hexadecimal and octal, so "0x10" gives 16. Text that is no number
    // gives 0, not the default of 1.
    return text != nullptr ? std::strtoul(text, nullptr, 0) : 1;
}

const Config& config() {
    return machine().config;
}

Duration now() {
    return scheduler().now();
}

void platform_call(const char* name) {
    machine().faults.count(name);
    scheduler().charge_call();
}

bool call_fails(const char* name) {
    platform_call(name);
    return machine().faults.strikes(name, false);
}

bool call_fails_if_named(const char* name) {
    platform_call(name);
    return machine().faults.strikes(name, true);
}

void trap(const std::string& what) {
    scheduler().fail(what);
}

void spend(Duration time) {
    scheduler().spend(time);
}

void sleep(Duration time) {
    scheduler().sleep_until(now() + time);
}

bool in_cyclic_context() {
    return scheduler().current_program() != nullptr;
}

uint32_t random_below(uint32_t bound) {
    return scheduler().random_below(bound);
}

Usage& current_usage() {
    return scheduler().current_usage();
}

}  // namespace sim
