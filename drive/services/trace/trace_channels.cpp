// Finds, takes and frees the channels of a multi-axis trace.
#include "drive/services/trace/trace_channels.h"

#include <algorithm>
#include <mutex>

#include "drive/core/support/status.h"

namespace krx {
namespace {

// Maps the handles in a trace configuration to drive channels and holds their command slots while
// the trace runs. `rzt_cmd_mutrc_init_ncman_config` clears the work area, enters the trigger and
// then the data points; with `ChannelUse::Look` it makes the same list without taking anything. A
// taken channel is marked by a queued command without a code, which `is_taken` recognises and
// `mutrc_free_trace_obj` removes. The `TraceChannels` views hold pointers into the work area, so
// they are valid only until it is next cleared.
constexpr uint32_t kPollPeriodIn100ms = 5;

/// The trigger and the data points are refused for the same reasons, under different numbers.
struct Refusals {
    NcErrorNumber disabled;
    NcErrorNumber active;
    NcErrorNumber busy;
};
constexpr Refusals kTriggerRefusals{NcErrorNumber::TraceTriggerChannelDisabled,
                                    NcErrorNumber::TraceTriggerAlreadyActive, NcErrorNumber::TraceTriggerObjectBusy};
constexpr Refusals kDataPointRefusals{NcErrorNumber::TraceDataPointChannelDisabled,
                                      NcErrorNumber::TraceDataPointAlreadyActive,
                                      NcErrorNumber::TraceDataPointObjectBusy};

// `info` goes into the error record: the data point's index, or 0 for the trigger. All checks and
// the claim happen under one lock, and the claim is the last thing that can fail, so a refusal
// leaves the channel as it was.
bool mutrc_allocate_trace_obj(NcObj& module, const Refusals& refusals, uint32_t info, err_rec& status) {
    NcMod& drive = *module.drive;
    NcTraceStatus& trace_status = module.module().trace.status;

    const std::lock_guard lock(drive.manager->locks.global_data);
    if (!drive.channel_of(module).enabled) return set_error(status, refusals.disabled, info);
    if (is_recording(trace_status)) return set_error(status, refusals.active, info);
    if (!drive.manager->claim(module.command.busy)) return set_error(status, refusals.busy, info);

    // Queued without a code: the object's own step runs nothing, and a re-initialisation waits for the slot.
    module.command.code = NcCmdCode::None;
    module.command.pending = kCommandQueued;
    trace_status = NcTraceStatus::Started;
    return true;
}

void clear_work(const nc_list& manager, NcTraceWork& work) {
    const std::lock_guard lock(manager.locks.global_data);
    work.network_command = NcTraceNetworkCommand::None;
    work.flags = work.started_count = work.channel_count = 0;
    work.trigger_channel = {};
    // This forgets which channels were taken without freeing them, so they must have been freed
    // before.
    work.channels.fill({});
    work.status = {};
    work.poll_countdown = 0;
    // Five times 100 ms, in cycles: at 25 cycles per 100 ms the status is due every 125 cycles.
    work.poll_period = kPollPeriodIn100ms * manager.first_drive().timing.cycles_per_100ms;
}

bool enter_trigger(const nc_list& manager, NcTraceTrigger trigger, ChannelUse use, NcTraceWork& work) {
    // A trigger that lacks its handle, parameter or condition counts as no trigger, not as an
    // error.
    if (trigger.handle == nullptr || trigger.par_id == DrvParId::None || trigger.condition == NcTriggerCondition::Off) {
        return true;
    }
    NcObj* module = ptr_trace_obj_list_for_nc_object(manager, trigger.handle);
    if (module == nullptr) return set_error(work.status, NcErrorNumber::TraceTriggerInvalid);
    if (use == ChannelUse::Take && !mutrc_allocate_trace_obj(*module, kTriggerRefusals, 0, work.status)) return false;
    // Entered only after the channel has been taken, so a refused one is not in the list of those
    // to be freed.
    work.trigger_channel.module = module;
    return true;
}

NcTraceChannel* find_channel(NcTraceWork& work, const NcObj* module) {
    const TraceChannels channels = TraceChannels::all(work);
    const auto* found = std::ranges::find(channels, module, &NcTraceChannel::module);
    return found != channels.end() ? *found : nullptr;
}

bool enter_data_point(const nc_list& manager, NcTraceDataPoint point, uint8_t index, ChannelUse use,
                      NcTraceWork& work) {
    if (point.handle == nullptr) return true;
    NcObj* module = ptr_trace_obj_list_for_nc_object(manager, point.handle);
    if (module == nullptr) return set_error(work.status, NcErrorNumber::TraceDataPointInvalid, index);
    if (point.par_id == DrvParId::None) return true;

    // The search includes the trigger's record, so a data point on the trigger's drive goes there
    // and the channel is not taken twice. With the trigger and point 0 on drive A and points 1 and
    // 2 on drive B, `channel_count` is 1: B has two points, the first being 1, and A's point is
    // counted in the trigger's record.
    NcTraceChannel* channel = find_channel(work, module);
    if (channel == nullptr) {
        if (use == ChannelUse::Take && !mutrc_allocate_trace_obj(*module, kDataPointRefusals, index, work.status)) {
            return false;
        }
        channel = &work.channels[work.channel_count++];
        channel->module = module;
    }
    if (channel->data_point_count == NcDriveTrace::kChannels) {
        return set_error(work.status, NcErrorNumber::TraceTooManyDataPoints, NcDriveTrace::kChannels);
    }
    // The index of the first point is kept because the upload later takes the block's name from
    // that point's handle.
    if (channel->data_point_count++ == 0) channel->first_data_point = index;
    return true;
}

}  // namespace

TraceChannels::TraceChannels(NcTraceWork& work, bool (*wanted)(const NcTraceChannel&)) : list_() {
    for (NcTraceChannel& channel : std::span(work.channels).first(work.channel_count)) {
        if (wanted(channel)) list_[size_++] = &channel;
    }
    // The trigger's record is put last, and the text export relies on this to find the block that
    // sets time 0.
    if (wanted(work.trigger_channel)) list_[size_++] = &work.trigger_channel;
}

TraceChannels TraceChannels::all(NcTraceWork& work) {
    return {work, [](const NcTraceChannel& channel) { return channel.module != nullptr; }};
}

TraceChannels TraceChannels::recording(NcTraceWork& work) {
    return {work, [](const NcTraceChannel& channel) { return channel.data_point_count != 0; }};
}

TraceChannels TraceChannels::with_data(NcTraceWork& work) {
    return {work, [](const NcTraceChannel& channel) { return channel.data_length != 0; }};
}

NcObj* ptr_trace_obj_list_for_nc_object(const nc_list& manager, const NcStructHeader* handle) {
    if (handle == nullptr) return nullptr;
    // An address below the array wraps to a large distance.
    const uintptr_t distance =
        reinterpret_cast<uintptr_t>(handle->object) - reinterpret_cast<uintptr_t>(manager.objects.data());
    const size_t index = distance / sizeof(NcObj);
    // The object's address is only compared as a number until both tests have passed: it must lie
    // on an element boundary and within the objects of the existing drives.
    if (distance % sizeof(NcObj) != 0 || index >= manager.drives.size() * kObjectsPerDrive) return nullptr;
    const NcObj& object = manager.objects[index];
    // Objects on the same channel lead to the same module, which is how `find_channel` recognises
    // data points that belong together.
    return &object.drive->module(object.channel);
}

bool rzt_cmd_mutrc_init_ncman_config(const nc_list& manager, NcTraceStruct& trace, ChannelUse use) {
    NcTraceWork& work = trace.work;
    clear_work(manager, work);
    // The trigger must come first, as the data points look for its record.
    if (!enter_trigger(manager, trace.config.trigger, use, work)) return false;
    for (size_t i = 0; i < NcTraceConfig::kDataPoints; ++i) {
        if (!enter_data_point(manager, trace.config.data_points[i], static_cast<uint8_t>(i), use, work)) return false;
    }
    return TraceChannels::recording(work).size() != 0 || set_error(work.status, NcErrorNumber::TraceNoDataPoint);
}

bool is_taken(const NcObj& module) {
    const std::lock_guard lock(module.drive->manager->locks.global_data);
    return module.command.queued() && module.command.code == NcCmdCode::None;
}

void mutrc_free_trace_obj(NcObj& module, ChannelStatus status) {
    const std::lock_guard lock(module.drive->manager->locks.global_data);
    // `is_taken` locks the same mutex again, so this works only as long as one thread may lock it
    // repeatedly.
    if (!is_taken(module)) return;
    if (status == ChannelStatus::Clear) module.module().trace.status = NcTraceStatus::Idle;
    // The abort bit has to be read before `pending` is cleared. With an abort requested, the slot
    // stays busy and is not given up here.
    if ((module.command.pending & kCommandAbortRequested) == 0) module.command.busy = 0;
    module.command.pending = 0;
}

}  // namespace krx
