// What modules have written to the controller's error log and marked for its profiler.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

struct ErrorLogEntry {
    uint32_t number = 0;
    uint32_t value = 0;
    uint32_t severity = 0;
    std::string text;

    bool operator==(const ErrorLogEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ErrorLogEntry& entry);

struct ErrorLog {
    std::vector<ErrorLogEntry> entries;
    std::vector<uint32_t> user_events;  ///< The event numbers given to UserLogEvent.
};

/// Writes the entry of a fatal error and ends the run, where a controller would reset.
[[noreturn]] void fatal_error(const std::string& text);

}  // namespace sim
