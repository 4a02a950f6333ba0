// Call counts and failures on request.
#include "sim/kernel/faults.h"

#include <stdexcept>

namespace sim {

// Counts calls per function and works off a list of failure requests, one matching call at a time.
// A request first uses up its calls to spare, then its failures: with nth 3 and times 2, two calls
// pass and the next two fail.
void Faults::fail(std::string_view function, uint32_t nth, uint32_t times) {
    if (nth == 0) throw std::invalid_argument("calls are counted from 1");
    requests_.push_back({std::string(function), nth - 1, times});
}

uint32_t Faults::calls(std::string_view function) const {
    uint32_t total = 0;
    for (const Counter& counter : counters_) {
        // Compares the text and adds up, since one name may sit at several addresses and so in
        // several slots.
        if (counter.function != nullptr && counter.function == function) total += counter.calls;
    }
    return total;
}

void Faults::count(const char* function) {
    // Tries slot after slot until it meets this name's address or a free slot. Slots are not
    // released, so the name must stay in memory.
    for (uintptr_t slot = reinterpret_cast<uintptr_t>(function) / 4;; ++slot) {
        Counter& counter = counters_[slot % counters_.size()];
        if (counter.function == nullptr) counter.function = function;
        if (counter.function == function) {
            ++counter.calls;
            return;
        }
    }
}

bool Faults::strikes(const char* function, bool only_if_named) {
    bool struck = false;
    // Does not stop at the first hit: one call counts against all matching requests, yet is listed
    // once as injected.
    for (Request& request : requests_) {
        const bool matches = request.function.empty() ? !only_if_named : request.function == function;
        if (!matches || request.failures_left == 0) continue;
        if (request.calls_to_spare > 0) {
            --request.calls_to_spare;
        } else {
            --request.failures_left;
            struck = true;
        }
    }
    if (struck) injected_.emplace_back(function);
    return struck;
}

}  // namespace sim
