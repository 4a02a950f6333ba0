#include "drive/core/runtime/module_cycle.h"

#include <utility>

#include "drive/core/model/error_records.h"
#include "drive/core/runtime/cam_transfer.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

/// The information of `HighPriorityFifoFull`.
constexpr uint32_t kFifoFull = 1;

template <typename Code>
bool claim(const NcMod& drive, CommandSlot<Code>& slot) {
    return slot.busy == 0 && drive.manager->claim(slot.busy);
}

template <typename Code>
void queue(CommandSlot<Code>& slot, Code code) {
    slot.code = code;
    slot.restart();
    slot.pending |= kCommandQueued;
}

/// A re-initialisation that is waiting for the command keeps the slot closed.
template <typename Code>
void release(CommandSlot<Code>& slot) {
    slot.restart();
    if ((std::exchange(slot.pending, 0) & kCommandAbortRequested) == 0) slot.busy = 0;
}

bool take_request(NcModuleWork& work, uint16_t request) {
    const bool made = (work.requests & request) != 0;
    work.requests &= static_cast<uint16_t>(~request);
    return made;
}

bool post(const nc_list& manager, const NcIdleTaskMsg& message, err_rec& status) {
    const RtkStatus result = manager.post(message);
    return result == RTK_OK || set_error(status, NcErrorNumber::IdleFifoWriteFailed, result);
}

// ---- The high-priority command: a transfer, or the saving of a set-up ----

bool is_transfer(const NcObj& module, NcTransferType type) {
    return module.hprio.code == NcHprioCode::Transfer && module.module().work.transfer->type == type;
}

/// The idle task reads the FIFO under the lock that is held here, so its message may go out before the record is in.
bool enter_into_transfer_queue(NcMod& drive, NcObj& module, err_rec& status) {
    TransferQueue& transfers = drive.manager->transfers;
    HprioRecord* record = nc_fifo_get_p_wr_data(transfers.fifo);
    if (record == nullptr) return set_error(status, NcErrorNumber::HighPriorityFifoFull, kFifoFull);
    if (!transfers.kicked.exchange(true) && !post(*drive.manager, {IdleCode::DrainTransfers}, status)) {
        transfers.kicked = false;
        return false;
    }
    *record = {&drive, &module};
    nc_fifo_commit_write(transfers.fifo);
    return true;
}

/// Queued transfers may run in the middle of a trace's upload. A block upload would disturb that, so it takes its
/// turn among the idle task's messages.
void transfer_hprio_mod_cmd_to_nc_idle_task(NcMod& drive, NcObj& module) {
    err_rec& status = module.module().work.transfer_status;
    const bool block_upload = is_transfer(module, NcTransferType::BlockUploadToObject) ||
                              is_transfer(module, NcTransferType::BlockUploadToBuffer);
    module.hprio.set_step(HandOver::Posted);
    const bool taken = block_upload ? post(*drive.manager, {IdleCode::Upload, &drive, &module}, status)
                                    : enter_into_transfer_queue(drive, module, status);
    if (!taken) module.hprio.set_step(HandOver::Done);
}

void end_setup_save(NcObj& axis, bool failed) {
    SetupWork& work = axis.work.setup;
    NcAxisSetup& setup = work.holder->axis().setup;
    if (failed) setup.data_object.error = 1;
    setup.active = 0;
    setup.code = work.code = work.save_kind = NcSetupCode::None;
    work.save_pending = false;
}

void end_transfer(NcTransferDescriptor& transfer, bool failed) {
    if (failed && transfer.record_object != nullptr) {
        transfer.record_object->axis().data_block.error = 1;
    } else if (failed && transfer.request != nullptr) {
        transfer.request->error = 1;
    }
    // A download that failed never started its sequence, and nothing else would give its busy byte back. One that
    // succeeded has handed the byte to the watch, which may already have ended the sequence and seen the next one
    // started.
    if (failed && transfer.command_par_id != DrvParId::None && transfer.sequence == transfer.request &&
        transfer.sequence_armed == 0) {
        transfer.sequence_busy = 0;
    }
    transfer.cam_parallel = 0;
    transfer.type = NcTransferType::None;
}

/// The idle task raises the done flag after all other results, and before it tells the step that the job is over.
bool reported_done(const NcObj& module) {
    const NcModuleWork& work = module.module().work;
    if (module.hprio.code == NcHprioCode::SaveSetup) {
        return work.transfer_object->work.setup.holder->axis().setup.data_object.done != 0;
    }
    const NcTransferDescriptor& transfer = *work.transfer;
    if (transfer.record_object != nullptr) return transfer.record_object->axis().data_block.done != 0;
    return transfer.request != nullptr && transfer.request->done != 0;
}

/// A warning about a segment leaves a block transfer going, and done at its end. A warning that stopped a job fails
/// it as any error would, so that its application hears of the end.
bool ended_failed(const NcObj& module) {
    const err_rec& status = module.module().work.transfer_status;
    if (!status.failed()) return false;
    const bool table =
        is_transfer(module, NcTransferType::TableDownload) || is_transfer(module, NcTransferType::TableUpload);
    return table || !is_warning(status.number) || !reported_done(module);
}

void complete_hprio_command(NcObj& module) {
    NcModuleWork& work = module.module().work;
    const bool failed = ended_failed(module);
    if (work.transfer_status.failed()) write_and_clear_mod_err_rec(*work.transfer_object, work.transfer_status);

    if (module.hprio.code == NcHprioCode::SaveSetup) end_setup_save(*work.transfer_object, failed);
    if (module.hprio.code == NcHprioCode::Transfer) end_transfer(*work.transfer, failed);
    work.transfer_object = &module;
    release(module.hprio);
}

void run_hprio_command(NcMod& drive, NcObj& module) {
    if (is_transfer(module, NcTransferType::BlockDownload) && module.module().work.transfer->cam_parallel != 0) {
        if (transfer_cam_parallel(drive, module) == Progress::Finished) complete_hprio_command(module);
        return;
    }
    if (module.hprio.step<HandOver>() == HandOver::New) transfer_hprio_mod_cmd_to_nc_idle_task(drive, module);
    if (module.hprio.step<HandOver>() == HandOver::Done) complete_hprio_command(module);
}

void start_waiting_transfer(NcMod& drive, NcObj& module) {
    constexpr uint16_t kWaiting =
        NcModuleWork::kSetupSave | NcModuleWork::kAxisTransfer | NcModuleWork::kVirtualAxisTransfer;
    NcModuleWork& work = module.module().work;
    if ((work.requests & kWaiting) == 0 || !claim(drive, module.hprio)) return;

    work.transfer_object = &drive.axis(module.channel);
    if (take_request(work, NcModuleWork::kSetupSave)) {
        queue(module.hprio, NcHprioCode::SaveSetup);
    } else {
        if (!take_request(work, NcModuleWork::kAxisTransfer)) {
            take_request(work, NcModuleWork::kVirtualAxisTransfer);
            work.transfer_object = &drive.virtual_axis(module.channel);
        }
        work.transfer = &work.transfer_object->work.transfer;
        queue(module.hprio, NcHprioCode::Transfer);
    }
    run_hprio_command(drive, module);
}

// ---- The commands of the channel's own trace ----

/// Null while the library has not provided one.
NcTraceBuffer* current_trace_buffer(const NcModuleWork& work) {
    const NcTraceDoubleBuffer* both = work.trace_buffers;
    return both != nullptr && both->current < both->buffers.size() ? both->buffers[both->current] : nullptr;
}

void fail_trace_upload(NcModuleStruct& structure, NcErrorNumber number) {
    if (structure.trace.upload != nullptr) structure.trace.upload->error = number;
    if (NcTraceBuffer* buffer = current_trace_buffer(structure.work)) {
        buffer->state = NcTraceBuffer::State::Empty;
        buffer->status = NcTraceBuffer::kFailed;
    }
}

void complete_trace_command(NcObj& module) {
    NcModuleStruct& structure = module.module();
    NcModuleWork& work = structure.work;
    if (work.command_status.failed()) {
        if (module.command.code == NcCmdCode::TraceStart) structure.trace.status = NcTraceStatus::Idle;
        if (module.command.code == NcCmdCode::TraceDataUpload) fail_trace_upload(structure, work.command_status.number);
        write_and_clear_mod_err_rec(*work.command_object, work.command_status);
    }
    work.command_object = &module;
    release(module.command);
}

void run_trace_command(NcMod& drive, NcObj& module) {
    if (module.command.step<HandOver>() == HandOver::New) {
        module.command.set_step(HandOver::Posted);
        if (!post(*drive.manager, {IdleCode::DriveTraceCommand, &drive, &module},
                  module.module().work.command_status)) {
            module.command.set_step(HandOver::Done);
        }
    }
    if (module.command.step<HandOver>() == HandOver::Done) complete_trace_command(module);
}

void poll_trace_status(NcMod& drive, NcObj& module) {
    uint32_t& countdown = module.module().work.poll_countdown;
    if (countdown != 0) --countdown;
    if (countdown != 0 || !drive.phase.initialised || !claim(drive, module.command)) return;
    queue(module.command, NcCmdCode::TraceReadStatus);
    countdown = drive.timing.cycles_per_100ms;
}

void refill_trace_buffer(NcMod& drive, NcObj& module) {
    NcModuleStruct& structure = module.module();
    const NcTraceBuffer* buffer = current_trace_buffer(structure.work);
    if (buffer == nullptr || buffer->state != NcTraceBuffer::State::Empty || buffer->status != 0) return;

    if (!drive.phase.initialised) {
        fail_trace_upload(structure, NcErrorNumber::LiveSignTimeout);
    } else if (claim(drive, module.command)) {
        queue(module.command, NcCmdCode::TraceDataUpload);
    } else {
        return;
    }
    take_request(structure.work, NcModuleWork::kTraceBufferReady);
}

}  // namespace

void mod_command_execute(NcMod& drive, NcObj& module) {
    if (module.hprio.queued()) run_hprio_command(drive, module);
    // A multi-axis trace holds the slot without a code.
    if (module.command.queued() && module.command.code != NcCmdCode::None) run_trace_command(drive, module);

    NcModuleWork& work = module.module().work;
    if (work.requests == 0) return;
    start_waiting_transfer(drive, module);
    if ((work.requests & NcModuleWork::kTraceRecording) != 0) poll_trace_status(drive, module);
    if ((work.requests & NcModuleWork::kTraceBufferReady) != 0) refill_trace_buffer(drive, module);
    if (take_request(work, NcModuleWork::kTraceStartIssued)) drive.channel_of(module).cyclic.clear_trace_bits();
}

void cancel_waiting_transfers(NcMod& drive, NcObj& module) {
    NcModuleWork& work = module.module().work;
    NcObj& axis = drive.axis(module.channel);
    if (take_request(work, NcModuleWork::kSetupSave)) end_setup_save(axis, true);
    if (take_request(work, NcModuleWork::kAxisTransfer)) end_transfer(axis.work.transfer, true);
    if (take_request(work, NcModuleWork::kVirtualAxisTransfer)) {
        end_transfer(drive.virtual_axis(module.channel).work.transfer, true);
    }
}

}  // namespace krx
