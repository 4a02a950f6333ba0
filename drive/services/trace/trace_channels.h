// The drive channels that take part in a multi-axis trace. Each does so through its drive-module object, whose command
// slot the trace holds while the channel records.
#pragma once

#include <array>
#include <cstddef>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Records of a work area, the trigger's last.
class TraceChannels {
public:
    static TraceChannels all(NcTraceWork& work);
    /// Without a trigger's channel that only triggers.
    static TraceChannels recording(NcTraceWork& work);
    /// Those whose drive has announced data.
    static TraceChannels with_data(NcTraceWork& work);

    auto begin() const { return list_.begin(); }
    auto end() const { return list_.begin() + size_; }
    size_t size() const { return size_; }
    NcTraceChannel* back() const { return list_[size_ - 1]; }

private:
    TraceChannels(NcTraceWork& work, bool (*wanted)(const NcTraceChannel&));

    std::array<NcTraceChannel*, NcTraceConfig::kDataPoints + 1> list_;
    size_t size_ = 0;
};

/// The drive-module object on the channel of the object that an application has named. Null when the handle is not
/// that of a drive's object.
[[nodiscard]] NcObj* ptr_trace_obj_list_for_nc_object(const nc_list& manager, const NcStructHeader* handle);

/// The trigger's channel then waits for the trigger bit like all others, and is as late as they are.
[[nodiscard]] inline bool trigger_follows_network(const NcTraceStruct& trace) {
    return trace.work.channel_count != 0 && trace.config.network_trigger_delay > 0;
}

// The rest is for the idle task.

enum class ChannelUse : bool { Look, Take };

/// Checks the configuration and fills the work area with its channels. After a failure, which goes into the work
/// area's status, the channels that are listed there are still taken.
[[nodiscard]] bool rzt_cmd_mutrc_init_ncman_config(const nc_list& manager, NcTraceStruct& trace, ChannelUse use);

/// False once the channel has been freed, even if a command of its own has claimed the slot since.
[[nodiscard]] bool is_taken(const NcObj& module);

enum class ChannelStatus : bool { Keep, Clear };

/// Does nothing to a channel that is not taken.
void mutrc_free_trace_obj(NcObj& module, ChannelStatus status);

}  // namespace krx
