// Reads the idle task's FIFO and hands each message to the code that does its work.
#include "drive/core/runtime/idle_task.h"

#include "drive/core/boot/startup.h"
#include "drive/core/model/entry_chain.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/nc_list.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/network/hook_tasks.h"
#include "drive/core/runtime/idle_handlers.h"
#include "drive/core/runtime/link_handlers.h"
#include "drive/core/runtime/reinitialisation.h"
#include "drive/core/runtime/safety_logger.h"
#include "platform/kernel.h"
#include "platform/system.h"

namespace krx {
namespace {

// The sleep call takes microseconds, so the pause of 1000 ticks is converted here.
constexpr uint32_t kLookUpAgainUsec = 1000 * RPS_TICK_USEC;

// Blocks without a time limit. The service mode is tested first, so the entry record is not asked
// for a manager while that mode is set; the pointer is dereferenced only after an Ok.
nc_list& await_manager() {
    nc_list* manager = nullptr;
    while (GetRpsAnchorAddress(0)->service_mode != 0 || get_p_nc_list(manager) != NcIfResult::Ok) {
        RtkSleepTaskUsec(kLookUpAgainUsec);
    }
    return *manager;
}

// Any other action leaves the flag as it was.
void switch_object(NcObj& object, NcAction action) {
    if (action == NcAction::SwitchOn || action == NcAction::SwitchOff) {
        object.access.usable_without_network = action == NcAction::SwitchOn;
    }
}

// `request` comes from the message, so overwriting `startup.state` does not lose it. Executed is
// set only once the epilogue has returned.
void start_all_drives(nc_list& manager, BasisInitState request) {
    manager.startup.state = BasisInitState::Executing;
    BasisInitExecute(manager, request);
    BasisInitEpilogue(manager, request);
    manager.startup.state = BasisInitState::Executed;
}

void start_one_drive(NcMod& drive, NetInitReachedStep start) {
    if (const err_rec error = NetworkInit(drive, start); error.failed()) {
        // AlreadyReported means that a record exists, so no second one is written; the drive is
        // stopped all the same.
        if (error.number != NcErrorNumber::AlreadyReported) write_err_rec_all(drive, error);
        set_net_phase(drive, NetPhase::Stopped);
    }
    // Idle tells `await_network_init` that the start is over, whether it failed or not, and makes
    // it clear `busy`. It therefore comes last, after the error record and the phase.
    drive.reinit.handshake = DriveReinit::Handshake::Idle;
}

/// The request is answered with the table or with the reason why there is none, and is not posted again.
void link_table_requested(nc_list& manager) {
    nclink_init(manager);
    manager.link.request = 0;
    manager.link_init_posted = false;
}

// The code decides what `a`, `b` and `c` hold, so each case must unpack them just as the sender
// packed them. NetworkInit, for example, is posted as {code, &drive, step}: `a` is a pointer and
// `b` a plain value. Objects that are pointed to must outlive their wait in the FIFO.
void dispatch(nc_list& manager, const NcIdleTaskMsg& message) {
    const auto [code, a, b, c] = message;
    switch (code) {
        case IdleCode::MessageText:
            return handle_message_text(manager, *a.pointer<NcMsgBlock>(), b.pointer<NcMsgBlock>());
        case IdleCode::InitNcLink: return link_table_requested(manager);
        case IdleCode::NcLinkCommand: return nclink_cmd_exe(manager);
        case IdleCode::ReadBootState: return read_boot_state_for_reinit(*a.pointer<NcMod>());
        case IdleCode::BasisInit: return start_all_drives(manager, a.value<BasisInitState>());
        case IdleCode::NetworkInit: return start_one_drive(*a.pointer<NcMod>(), b.value<NetInitReachedStep>());
        case IdleCode::InstallHook:
            return install_function_hook(manager, *a.pointer<NcHookRequest>(), *b.pointer<err_rec>());
        case IdleCode::DriveTraceCommand: return rzt_command_execute(*a.pointer<NcMod>(), *b.pointer<NcObj>());
        case IdleCode::MultiAxisTraceCommand: return rzt_mutrc_command_execute(manager, *a.pointer<NcObj>());
        case IdleCode::DrainTransfers: return handle_queued_transfers(manager);
        // The sender puts the drive into `a` and the module into `b`; only the module is needed
        // here.
        case IdleCode::Upload: return rzt_hprio_command_not_in_fifo_execute(*b.pointer<NcObj>());
        case IdleCode::LoadInitParameters: return handle_load_init_parameters(*b.pointer<NcObj>());
        case IdleCode::SaveInitParameters: return handle_save_init_parameters(*b.pointer<NcObj>());
        case IdleCode::CollectSetupParameters:
            return handle_setup_parameters(*a.pointer<NcObj>(), *b.pointer<NcAxisSetup>(), *c.pointer<ParameterList>());
        case IdleCode::SaveNetworkTrace: return handle_save_network_trace(*a.pointer<NcMod>(), *b.pointer<NcObj>());
        case IdleCode::ResetNetworkTrace: return handle_reset_network_trace(manager);
        case IdleCode::CreateDataModule:
            // The object is handed on as a pointer because it may be null.
            return handle_create_data_module(manager, *a.pointer<NcDataModuleRequest>(), b.pointer<NcObj>());
        case IdleCode::ReadSafetyLogger: return read_safety_logger(manager);
        case IdleCode::ReadHardwareInfo: return rzt_read_drive_hw_info_all_ncmod(manager);
        case IdleCode::SwitchObject: return switch_object(*a.pointer<NcObj>(), b.value<NcAction>());
        // An unknown code is dropped, and the task goes on with the next message.
        default: return;
    }
}

}  // namespace

void nc_man(void* /*argument*/) {
    nc_list& manager = await_manager();
    for (;;) {
        NcIdleTaskMsg message;
        // `message` is used only after a successful read; any other result leads to another read.
        // The next message waits until the handler has returned.
        if (RtkReadFifo(manager.tasks.idle_fifo, &message, sizeof(message), RTK_WAIT_FOREVER) == RTK_OK) {
            dispatch(manager, message);
        }
    }
}

}  // namespace krx
