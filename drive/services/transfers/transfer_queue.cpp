/*
 * Empties the queue of drive-module objects in the idle task, oldest first, and runs the command
 * of each. An entry leaves the queue before its command starts, so a long job can call the queue
 * again without meeting itself. Each command ends with the step `Done`, whether it succeeded or
 * not; the outcome is in the status.
 */
#include "drive/services/transfers/transfer_queue.h"

#include <mutex>

#include "drive/core/runtime/idle_handlers.h"
#include "drive/services/transfers/data_blocks.h"
#include "drive/services/transfers/parameter_table.h"
#include "drive/services/transfers/setup_save.h"

namespace krx {
namespace {

void await_parallel_cams(const NcMod& drive) {
    // A virtual drive has its own counter, while real drives share one in the manager. The
    // reference makes each pass read the current value.
    const auto& running = drive.is_virtual() ? drive.parallel_cams : drive.manager->cams.to_real_drives;
    while (running != 0) RtkSleepTaskUsec(0);
}

/// The record is given back at once: its object may queue the next one as soon as this transfer is done.
NcObj* take_oldest(nc_list& manager) {
    // The lock also covers the reading of `module`, which follows the release of the record.
    const std::lock_guard lock(manager.locks.global_data);
    const HprioRecord* record = nc_fifo_get_p_rd_data(manager.transfers.fifo);
    if (record == nullptr) return nullptr;
    nc_fifo_commit_read(manager.transfers.fifo);
    return record->module;
}

void run_transfer(const TransferJob& job) {
    switch (job.descriptor.type) {
        case NcTransferType::BlockDownload: return rzt_cmd_dat_block_download(job);
        case NcTransferType::TableDownload: return rzt_cmd_xml_krx_par_download(job);
        case NcTransferType::TableUpload: return rzt_cmd_xml_krx_par_upload(job);
        case NcTransferType::BlockUploadToObject:
        case NcTransferType::BlockUploadToBuffer: return rzt_cmd_dat_block_upload(job);
        default: return;
    }
}

void run_hprio_command(NcObj& module) {
    if (module.hprio.code == NcHprioCode::SaveSetup) rzt_save_setup_parameters(module);
    if (module.hprio.code == NcHprioCode::Transfer) run_transfer(TransferJob(module));
    // Must stay last: from here on the descriptor and the status no longer belong to the idle
    // task.
    module.hprio.set_step(HandOver::Done);
}

}  // namespace

void rzt_hprio_command_execute(nc_list& manager, const NcMod* drive) {
    for (;;) {
        if (drive != nullptr) await_parallel_cams(*drive);
        NcObj* module = take_oldest(manager);
        if (module == nullptr) return;
        run_hprio_command(*module);
    }
}

void handle_queued_transfers(nc_list& manager) {
    // Cleared before the queue is emptied: a kick that comes in meanwhile stays set, where
    // clearing afterwards would lose it.
    manager.transfers.kicked = false;
    rzt_hprio_command_execute(manager);
}

void rzt_hprio_command_not_in_fifo_execute(NcObj& module) {
    run_hprio_command(module);
}

}  // namespace krx
