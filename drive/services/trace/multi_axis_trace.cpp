// The commands of a trace object, as the idle task runs them: start, stop and poll the drives of a multi-axis trace.
#include <algorithm>
#include <mutex>
#include <utility>

#include "drive/core/runtime/idle_handlers.h"
#include "drive/services/trace/drive_access.h"
#include "drive/services/trace/mtc_commands.h"
#include "drive/services/trace/trace_channels.h"
#include "drive/services/trace/trace_upload.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

// Runs the commands of a trace object, with rzt_mutrc_command_execute choosing the action by the
// command code. A start claims the channels, sends each drive its list, arms the drives one by one
// and only then asks for the network's start bits. Each status read polls the held channels and
// frees those that have finished; once the trace has ended, it saves the recording if that was
// requested and clears the flags. Flags, network command and save request change under
// manager.locks.global_data, while the blocking drive requests run outside it.
TraceList configuration_list(const nc_list& manager, const NcTraceStruct& trace, const NcTraceChannel& channel) {
    const NcTraceConfig& config = trace.config;
    TraceList list;
    // Stop heads the list, so that points and trigger are not rewritten under a trace that is
    // still recording.
    list.add(DrvParId::TraceCommand, TraceCommand::Stop);
    for (const NcTraceDataPoint& point : config.data_points) {
        const bool here = ptr_trace_obj_list_for_nc_object(manager, point.handle) == channel.module;
        if (here && point.par_id != DrvParId::None) list.add_point(point.par_id);
    }
    list.end_points();

    // Compared by address, so the caller must pass the channel inside trace.work and not a copy of
    // it.
    const bool triggers = &channel == &trace.work.trigger_channel;
    const NcTraceTrigger trigger = triggers ? config.trigger : NcTraceTrigger{};
    list.add(DrvParId::TraceTriggerParId, trigger.par_id);
    list.add_trigger_event(trigger.condition, trigger.threshold, trigger.window);
    list.add(DrvParId::TraceRecordingTime, config.recording_time);
    list.add(DrvParId::TraceSamplingTime, config.sampling_time);

    // The others learn of the trigger late. A negative network delay has them make up for that from their history.
    const bool makes_up = !triggers && config.network_trigger_delay <= 0;
    // With a delay of 0.5 and a network delay of -0.01, the triggering drive gets 0.5 and the
    // others 0.49; with +0.01 they all get 0.5.
    list.add(DrvParId::TraceDelay, config.delay + (makes_up ? config.network_trigger_delay : 0));
    list.add(DrvParId::AbortRead);
    return list;
}

bool configure_channels(const nc_list& manager, NcTraceStruct& trace) {
    {
        const std::lock_guard lock(manager.locks.global_data);
        // Requested before any drive is set up, as a start or trigger bit left over from before
        // could set off a newly armed drive.
        trace.work.network_command = NcTraceNetworkCommand::ResetBits;
    }
    return std::ranges::all_of(TraceChannels::all(trace.work), [&](const NcTraceChannel* channel) {
        return TraceAccess(*channel->module, trace.work.status)
            .rzt_init_execute(configuration_list(manager, trace, *channel));
    });
}

bool start_channels(NcTraceStruct& trace) {
    NcTraceWork& work = trace.work;
    for (const NcTraceChannel* channel : TraceChannels::all(work)) {
        if (is_taken(*channel->module)) {
            // Only the trigger channel's drive may trigger by itself, and only when the trigger
            // does not follow the network; the others wait for the trigger bit.
            const bool leads = channel == &work.trigger_channel && !trigger_follows_network(trace);
            const TraceAccess access(*channel->module, work.status);
            const bool started =
                access.command(leads ? TraceCommand::StartAsTrigger : TraceCommand::StartOnNetworkTrigger);
            access.note_started();
            if (!started) return false;
        }
        // Channels that were skipped count too, because abandon_start uses the number as a
        // position in the same list.
        ++work.started_count;
    }
    return true;
}

/// A recording that was to be saved at its end will not be. Under "Krx10GlVarCritS".
void give_up_saving(nc_list& manager, NcTraceStruct& trace) {
    if (std::exchange(manager.multi_axis_trace.save_at_end, false)) raise_flag(trace.data_object.error);
}

void abandon_start(nc_list& manager, NcTraceStruct& trace) {
    NcTraceWork& work = trace.work;
    const TraceChannels channels = TraceChannels::all(work);
    // Frees the channel that failed and those after it, while earlier ones stay held. If the
    // second of three fails to start, the count is 1 and the second and third are freed.
    std::for_each(channels.begin() + work.started_count, channels.end(),
                  [](const NcTraceChannel* channel) { mutrc_free_trace_obj(*channel->module, ChannelStatus::Clear); });

    const std::lock_guard lock(manager.locks.global_data);
    give_up_saving(manager, trace);  // The drives that did not start still hold an older recording.
    if (work.started_count == 0) {
        trace.config.status = NcTraceStatus::Idle;
    } else {
        // Some drives are armed already, so the trace stays marked as recording, with a stop
        // wanted, until read_status finds that it has ended.
        work.flags |= NcTraceWork::kRecording | NcTraceWork::kStopNeeded;
        work.poll_countdown = work.poll_period;
    }
}

void start_trace(nc_list& manager, NcTraceStruct& trace) {
    const bool started = rzt_cmd_mutrc_init_ncman_config(manager, trace, ChannelUse::Take) &&
                         configure_channels(manager, trace) && start_channels(trace);
    if (!started) return abandon_start(manager, trace);

    const std::lock_guard lock(manager.locks.global_data);
    // Requested only when the drives have been armed, so that they can begin recording together on
    // the start bit.
    trace.work.network_command = NcTraceNetworkCommand::SetStartBits;
    trace.work.poll_countdown = trace.work.poll_period;
    trace.work.flags |= NcTraceWork::kRecording;
}

NcObj* running_trace_object(const nc_list& manager) {
    const std::lock_guard lock(manager.locks.global_data);
    return manager.multi_axis_trace.running;
}

/// Either trace object may stop the one that runs; the next poll of that one sees the end.
void stop_trace(const nc_list& manager, err_rec& status) {
    const NcObj* running = running_trace_object(manager);
    if (running == nullptr) return;
    for (const NcTraceChannel* channel : TraceChannels::all(running->trace().work)) {
        NcObj& module = *channel->module;
        const bool records_for_another = !is_taken(module) && is_recording(module.module().trace.status);
        if (!records_for_another && !TraceAccess(module, status).command(TraceCommand::Stop)) {
            // A drive that does not accept the stop is let go, so read_status no longer polls it.
            mutrc_free_trace_obj(module, ChannelStatus::Clear);
        }
    }
}

/// Frees a channel that has finished or does not answer.
NcTraceStatus poll_channel(const nc_list& manager, NcObj& module, NcTraceWork& work) {
    const std::optional<NcTraceStatus> status = TraceAccess(module, work.status).read_status();

    const std::lock_guard lock(manager.locks.global_data);
    // An abort requested on one axis, or one drive that does not answer, asks for a stop of the
    // whole trace.
    if (!status || (module.command.pending & kCommandAbortRequested) != 0) work.flags |= NcTraceWork::kStopNeeded;
    const NcTraceStatus shown = module.module().trace.status = status.value_or(NcTraceStatus::Idle);
    if (!is_recording(shown)) mutrc_free_trace_obj(module, ChannelStatus::Keep);
    return shown;
}

bool take_save_request(nc_list& manager, NcTraceStruct& trace) {
    const std::lock_guard lock(manager.locks.global_data);
    // After a failure the request becomes the error flag first, so the exchange below gives false
    // and nothing is uploaded.
    if (trace.work.status.failed()) give_up_saving(manager, trace);
    return std::exchange(manager.multi_axis_trace.save_at_end, false);
}

void read_status(nc_list& manager, NcTraceStruct& trace) {
    NcTraceWork& work = trace.work;
    NcTraceStatus highest = NcTraceStatus::Idle;
    for (const NcTraceChannel* channel : TraceChannels::all(work)) {
        if (is_taken(*channel->module)) highest = std::max(highest, poll_channel(manager, *channel->module, work));
    }
    trace.config.status = highest;
    if (is_recording(highest)) return;

    // Runs without the lock and before the flags are cleared, so the trace still counts as
    // recording during the upload.
    if (take_save_request(manager, trace)) rzt_cmd_mutrc_upload(manager, trace);
    const std::lock_guard lock(manager.locks.global_data);
    // Neither a stop that is still wanted nor the wait for a trigger that never came may reach into the next trace.
    work.flags = 0;
    work.network_command = NcTraceNetworkCommand::None;
}

bool records(const nc_list& manager, const NcTraceWork& work) {
    const std::lock_guard lock(manager.locks.global_data);
    return (work.flags & NcTraceWork::kRecording) != 0;
}

void save_recording(const nc_list& manager, NcTraceStruct& trace) {
    // The check clears the work area, and with it a running trace's only record of the channels that it holds.
    if (records(manager, trace.work)) {
        set_error(trace.work.status, NcErrorNumber::TraceActive);
    } else if (rzt_cmd_mutrc_init_ncman_config(manager, trace, ChannelUse::Look)) {
        return rzt_cmd_mutrc_upload(manager, trace);
    }
    raise_flag(trace.data_object.error);
}

}  // namespace

void rzt_mutrc_command_execute(nc_list& manager, NcObj& object) {
    NcTraceStruct& trace = object.trace();
    switch (object.command.code) {
        case NcCmdCode::TraceStart: start_trace(manager, trace); break;
        case NcCmdCode::TraceStop: stop_trace(manager, trace.work.status); break;
        case NcCmdCode::TraceError: trace.work.status.number = NcErrorNumber{object.command.parameter}; break;
        case NcCmdCode::TraceReadStatus: read_status(manager, trace); break;
        case NcCmdCode::TraceSave: save_recording(manager, trace); break;
        case NcCmdCode::TraceLoadConfiguration: rzt_cmd_mutrc_mtc_load(manager, trace); break;
        case NcCmdCode::TraceSaveConfiguration: rzt_cmd_mutrc_mtc_save(manager, trace); break;
        default: break;
    }
    // Comes last and for every code, so the results are in place before the command shows as done.
    // A failure shows only in the status and the flags, not here.
    object.command.advance(HandOver::Posted, HandOver::Done);
}

}  // namespace krx
