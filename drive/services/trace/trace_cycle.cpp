// The step of a trace object: hands its commands to the idle task, has the drives polled, and starts and triggers them
// together through the cyclic frames. Cyclic code, under "Krx10GlVarCritS".
#include <mutex>

#include "drive/core/model/error_records.h"
#include "drive/core/runtime/command_steps.h"
#include "drive/core/support/status.h"
#include "drive/services/trace/trace_channels.h"

namespace krx {
namespace {

// Advances each trace object by one step per call, under the global data lock. A step first
// carries out the pending network command, then moves the object's queued command from new through
// posted to done, and last queues a stop or a status poll if one is due. Commands queued at the
// end of a step are therefore posted in a later one. The network commands reach the drives through
// bits in their cyclic telegrams, set for all channels of the work area in the same step.
CycParChannel& cyclic_of(const NcTraceChannel& channel) {
    return channel.module->drive->channel_of(*channel.module).cyclic;
}

void mutrc_obj_network_command_reset_bits(NcTraceStruct& trace) {
    for (const NcTraceChannel* channel : TraceChannels::all(trace.work)) cyclic_of(*channel).clear_trace_bits();
    trace.work.network_command = NcTraceNetworkCommand::None;
}

void mutrc_obj_network_command_set_start_bit(NcTraceStruct& trace) {
    for (const NcTraceChannel* channel : TraceChannels::all(trace.work)) {
        cyclic_of(*channel).set_trace_bit(CycTelegram::kTraceStart);
    }
    // Only one network command runs in a step, so the trigger bits follow in the next one at the
    // earliest.
    trace.work.network_command = NcTraceNetworkCommand::SetTriggerBits;
}

void mutrc_obj_network_command_set_trigger_bit(NcTraceStruct& trace) {
    const NcTraceChannel& trigger = trace.work.trigger_channel;
    // Returning without changing the network command repeats the test in the next step. The other
    // drives thus get their trigger bit only after the trigger's drive reports that its trace has
    // started.
    if (trigger.module != nullptr && !cyclic_of(trigger).input.status.any(DriveStatus::kTraceStarted)) return;

    for (const NcTraceChannel* channel : TraceChannels::all(trace.work)) {
        // The trigger's own drive fires on its condition and needs the bit only when it is to be
        // as late as the others. The comparison is by address, so `trigger` must refer to the
        // record in the work area and not to a copy.
        if (channel != &trigger || trigger_follows_network(trace)) {
            cyclic_of(*channel).set_trace_bit(CycTelegram::kTraceTrigger);
        }
    }
    trace.work.network_command = NcTraceNetworkCommand::None;
}

void run_network_command(NcTraceStruct& trace) {
    switch (trace.work.network_command) {
        case NcTraceNetworkCommand::ResetBits: return mutrc_obj_network_command_reset_bits(trace);
        case NcTraceNetworkCommand::SetStartBits: return mutrc_obj_network_command_set_start_bit(trace);
        case NcTraceNetworkCommand::SetTriggerBits: return mutrc_obj_network_command_set_trigger_bit(trace);
        case NcTraceNetworkCommand::None: return;
    }
}

void post_command(const nc_list& manager, NcObj& object) {
    // Set before posting, because the idle task may finish the command at once; setting it
    // afterwards could overwrite its "done".
    object.command.set_step(HandOver::Posted);
    const RtkStatus result = manager.post({IdleCode::MultiAxisTraceCommand, &object});
    if (result == RTK_OK) return;

    NcTraceStruct& trace = object.trace();
    set_error(trace.work.status, NcErrorNumber::IdleFifoWriteFailed, result);
    if (object.command.code == NcCmdCode::TraceStart) trace.config.status = NcTraceStatus::Idle;
    // No idle task will finish a command that was not posted, so it is marked as done here and the
    // next step reports the error and frees the slot.
    object.command.set_step(HandOver::Done);
}

void complete_command(nc_list& manager, NcObj& object) {
    NcTraceWork& work = object.trace().work;
    if (work.status.failed()) write_and_clear_mod_err_rec(*work.command_object, work.status);

    // The manager's trace ends only when the object that runs it no longer records. If that was
    // another object than the applications' own, the latter's status goes back to idle as well.
    if ((work.flags & NcTraceWork::kRecording) == 0 && manager.multi_axis_trace.running == &object) {
        manager.multi_axis_trace = {};
        NcObj& applications = manager.trace_object();
        if (&object != &applications) applications.trace().config.status = NcTraceStatus::Idle;
    }
    // Commands queued by the step itself name no object, so their errors go to the trace object.
    work.command_object = &object;
    object.command.release();
}

bool queue_command(const nc_list& manager, NcObj& object, NcCmdCode code) {
    if (!manager.claim(object.command.busy)) return false;
    object.command.code = code;
    object.command.pending |= kCommandQueued;
    return true;
}

void mutrc_obj_command_execute(nc_list& manager, NcObj& object) {
    NcTraceWork& work = object.trace().work;
    run_network_command(object.trace());

    if (object.command.queued()) {
        switch (object.command.step<HandOver>()) {
            case HandOver::New: post_command(manager, object); break;
            case HandOver::Posted: break;
            case HandOver::Done: complete_command(manager, object); break;
        }
    }
    // The stop comes before the poll, so it gets the slot when both are due. Its flag is cleared
    // only once the command is queued, and a busy slot just delays it.
    if ((work.flags & NcTraceWork::kStopNeeded) != 0 && queue_command(manager, object, NcCmdCode::TraceStop)) {
        work.flags &= ~NcTraceWork::kStopNeeded;
    }
    if ((work.flags & NcTraceWork::kRecording) != 0) {
        if (work.poll_countdown != 0) --work.poll_countdown;
        // With a period of 125 the poll is due in the 125th step. If the slot is busy then, the
        // countdown stays at 0 and each step tries again.
        if (work.poll_countdown == 0 && queue_command(manager, object, NcCmdCode::TraceReadStatus)) {
            work.poll_countdown = work.poll_period;
        }
    }
}

}  // namespace

void mutrc_command_execute(nc_list& manager) {
    const std::lock_guard lock(manager.locks.global_data);
    mutrc_obj_command_execute(manager, manager.trace_object());
    if (manager.diagnostics.running) mutrc_obj_command_execute(manager, *manager.diagnostics.trace_object);
}

}  // namespace krx
