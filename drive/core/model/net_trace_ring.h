// The manager's flight recorder: one ring of records that all drives and tasks write into.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drive/core/model/net_trace_format.h"
#include "drive/core/support/bytes.h"
#include "drive/core/support/critical_section.h"

namespace krx {

/// Any task may call every member after `lay_out`. None allocates, and only `clear` does unbounded work.
class net_trace {
public:
    CriticalSection section;  ///< "Krx10NetTrCritS".

    [[nodiscard]] static size_t buffer_size(size_t entry_count, uint32_t record_count);

    /// Writes head and control block into a zeroed, word-aligned buffer of `buffer_size`, and starts recording.
    void lay_out(MutableBytes buffer, size_t entry_count, uint32_t record_count, uint16_t manager_version);

    [[nodiscard]] Bytes buffer() const { return buffer_; }
    [[nodiscard]] std::span<NetTraceIdentEntry> entries() const { return entries_; }
    [[nodiscard]] uint32_t record_count() const { return records_.size(); }
    [[nodiscard]] uint32_t write_index() const;
    [[nodiscard]] uint32_t restart_index() const { return restart_index_; }
    [[nodiscard]] bool wrapped() const { return wrapped_; }
    [[nodiscard]] uint32_t last_time() const { return last_time_; }

    [[nodiscard]] bool active() const;
    /// Once this has switched the trace off, no record is being written.
    void set_active(bool on);

    /// Stores the record with the time that `clock` tells. Null while the trace is off.
    netdat* append(const netdat& record, uint32_t (*clock)());

    /// The ring wraps to this index and so keeps the records before it. One outside the ring keeps all but the last.
    void set_restart_index(uint32_t index);

    /// Switches the trace off and empties it.
    void clear(uint32_t now);

private:
    [[nodiscard]] bool is_long() const { return records_.size() >= net_trace_ctrl::kLongFrom; }
    void set_write_index(uint32_t index);

    MutableBytes buffer_;
    std::span<NetTraceIdentEntry> entries_;
    net_trace_ctrl* control_ = nullptr;
    std::span<netdat> records_;

    // Written under `section`, read by the NC application task without it.
    std::atomic<uint32_t> restart_index_{0};
    std::atomic<uint32_t> last_time_{0};
    std::atomic<bool> wrapped_{false};
};

}  // namespace krx
