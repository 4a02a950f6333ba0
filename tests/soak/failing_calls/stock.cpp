/*
 * Turns the controller's present state into values a scenario can compare: counts of what is still
 * held, and a logbook's entries as text.
 */
#include "tests/soak/failing_calls/stock.h"

#include <cstdio>

#include "sim/services/files.h"
#include "sim/services/logbook.h"
#include "sim/services/module_store.h"

namespace failing_calls {

Leftovers take_stock(sim::Controller& controller) {
    return {
        .heap_blocks = controller.heap().blocks(),
        .kernel_objects = controller.kernel_objects(),
        .open_files = controller.service<sim::Files>().open_files(),
        .tasks = controller.tasks().size(),
        .programs = controller.programs().size(),
        .loose_modules = controller.service<sim::ModuleStore>().loose_blocks(),
    };
}

// Rebuilds the whole list in entry order at each call; scenarios skip the lines they have already
// noted by index, so the order must stay stable.
std::vector<std::string> logbook_lines(sim::Controller& controller, const std::string& logbook) {
    auto& logbooks = controller.service<sim::Logbooks>();
    std::vector<std::string> lines;
    if (logbooks.handle_of(logbook) == 0) return lines;
    for (const sim::LogEntry& entry : logbooks.at(logbook).entries) {
        // The top bit marks warnings and errors: 0x81600003 is negative as a signed number.
        if (entry.event_id >= 0) continue;  // Success and information.
        // The prefix takes 18 characters and a terminator.
        char event[24];
        std::snprintf(event, sizeof event, "event 0x%08X: ", static_cast<unsigned>(entry.event_id));
        lines.push_back(event + entry.text());
    }
    return lines;
}

}  // namespace failing_calls
