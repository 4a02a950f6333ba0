// The event logbooks, behind both the newer and the older interface.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/logbook.h"
#include "sim/kernel/service.h"

namespace sim {

struct LogEntry {
    int32_t event_id = 0;
    uint32_t code = 0;
    LogSeverity severity = LogSeverity::Success;
    LogDataFormat format = LogDataFormat::None;
    std::string data;
    std::string source;
    /// Where a safety event came from. The newer interface hands it out before the data, the older one behind them.
    std::string origin;

    // Set by the logbook.
    LogRecordId record = 0;
    Duration time{};  ///< Since 1970.

    /// The data up to their terminator.
    std::string text() const { return data.substr(0, data.find('\0')); }
};

/// Forgets its oldest entries when it is full.
struct Logbook {
    std::string name;
    uint32_t size = 0;
    uint32_t kind = 0;
    std::optional<uint32_t> id;
    LogRecordId current = 0;  ///< The newest record; set it to try the wrap.
    std::deque<LogEntry> entries;
    uint32_t used = 0;
    /// What the writes that were made to fail would have added, oldest first.
    std::vector<LogEntry> refused;

    LogRecordId append(LogEntry entry);
    const LogEntry* find(LogRecordId record) const;
};

class Logbooks {
public:
    static constexpr std::string_view kDefault = "$system";
    static constexpr std::string_view kSafety = "$safety";

    /// The two logbooks above exist from the start.
    Logbooks();

    LogbookHandle add(Logbook logbook);

    /// 0 when there is none.
    LogbookHandle handle_of(std::string_view name) const;
    LogbookHandle handle_of(uint32_t id) const;

    /// Null when there is none.
    Logbook* find(LogbookHandle handle);
    /// The logbook must exist.
    Logbook& at(LogbookHandle handle);
    Logbook& at(std::string_view name) { return at(handle_of(name)); }

private:
    std::deque<Logbook> logbooks_;  // A handle is the position plus 1.
};

}  // namespace sim
