// The platform functions for the error log, fatal errors and profiler marks.
#include "sim/kernel/error_log.h"

#include <ostream>

#include "platform/error_log.h"
#include "sim/kernel/machine.h"

namespace sim {

// Appends what modules report to the ErrorLog service in the order of the calls, log entries and
// profiler events in separate lists. A fatal error is logged in the same way and then ends the
// run.
std::ostream& operator<<(std::ostream& out, const ErrorLogEntry& entry) {
    return out << '{' << entry.number << ", " << entry.value << ", " << entry.severity << ", \"" << entry.text << "\"}";
}

void fatal_error(const std::string& text) {
    // Logged before trap, which does not return, so that the entry can still be found afterwards.
    service<ErrorLog>().entries.push_back({ER_NUMBER_FATAL, 0, ER_SEVERITY_ERROR, text});
    trap("fatal error: " + text);
}

extern "C" {

void ER_write_string(uint32_t number, uint32_t value, uint32_t severity, uint32_t /*options*/, const char* text) {
    platform_call(__func__);
    service<ErrorLog>().entries.push_back({number, value, severity, name_or_empty(text)});
}

void ER_fatal_error(const char* text) {
    platform_call(__func__);
    fatal_error(name_or_empty(text));
}

void UserLogEvent(uint32_t /*group*/, uint32_t event, const void* /*data*/, uint32_t /*length*/) {
    platform_call(__func__);
    // Only the event number is kept; group and data are dropped.
    service<ErrorLog>().user_events.push_back(event);
}

}  // extern "C"
}  // namespace sim
