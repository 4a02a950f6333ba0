// Taking stock of what the modules have left on the controller, and of what they have written to its logbooks.
#pragma once

#include <string>
#include <vector>

#include "sim/kernel/controller.h"
#include "tests/soak/failing_calls/scenario.h"

namespace failing_calls {

Leftovers take_stock(sim::Controller& controller);

/// The warnings and errors in a logbook, as "event 0x81600003: text"; none if the logbook does not exist.
std::vector<std::string> logbook_lines(sim::Controller& controller, const std::string& logbook);

}  // namespace failing_calls
