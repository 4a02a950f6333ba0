/*
 * Runs the manager's cyclic work. The application task stamps the cycle, moves the startup on,
 * serves the drives once they are due and calls the application's hook; after that come the
 * virtual drives, the cam transfer and the safety logger. The link task executes link commands, or
 * asks the idle task for the link table while there is none. Neither does anything before the
 * tasks are released. A stop halts the link task wholly, but in the application task just the
 * startup, the drives and the hook.
 */
#include "drive/core/runtime/application_task.h"

#include "drive/core/config/task_control.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/coupling_copy.h"
#include "drive/core/network/hook_tasks.h"
#include "drive/core/runtime/cam_transfer.h"
#include "drive/core/runtime/command_steps.h"
#include "drive/core/runtime/drive_cycle.h"
#include "drive/core/runtime/link_handlers.h"
#include "drive/core/runtime/safety_logger.h"
#include "drive/core/runtime/startup_cycle.h"
#include "drive/core/runtime/user_log.h"

namespace krx {
namespace {

/// Readers of the trace work with signed differences between the times of neighbouring records.
constexpr uint32_t kLongestTraceGapUsec = 0x7F00'0000;

void stamp_cycle(nc_list& manager) {
    ManagerCycle& cycle = manager.cycle;
    // With neither a time of its own nor a coupled time stamp, the system time keeps its last
    // value. The counter moves on in any case.
    if (cycle.own_time) {
        cycle.system_time = manager.now();
    } else if (manager.coupling.stamped[kManagerSlot]) {
        nw_coupling_timestamp_function(manager, cycle.task_class, cycle.system_time);
    }
    cycle.counter = cycle.counter + 1;
}

void keep_trace_alive(nc_list& manager) {
    const uint32_t last = manager.trace.last_time();  // First, or a record of another task could lie in the future.
    // The unsigned difference stays right when the clock wraps. The limit is about 35.5 minutes
    // and lies some 16.8 s below the signed maximum, which leaves time for the new record to be
    // written.
    if (manager.now() - last > kLongestTraceGapUsec) {
        write_global_info_net_trace(manager.first_drive(), TraceScope::Global, NetTraceCode::KeepAlive, 0);
    }
}

void serve_drives(nc_list& manager) {
    // The order counts: coupled data are copied first, then come the hook and the drives, and last
    // the commands, which find the drives already served in this cycle. A selection of zero means
    // no copy.
    if (const uint8_t selection = manager.coupling.selection[kManagerSlot]) {
        nw_coupling_copy_function(manager, manager.cycle.task_class, selection);
    }
    call_function_hook(manager, manager.cycle.task_class);
    for (NcMod& drive : manager.drives) serve_drive(drive);
    mutrc_command_execute(manager);
}

/// A stop is never kept for after a restart from a drive that can carry it.
void serve_drives_running_on(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (drive.reinit.stops_pass) serve_stops(drive);
    }
}

void call_application_hook(nc_list& manager) {
    if (manager.control.application_hook == nullptr) return;
    log_user_event(manager, UserEvent::ApplicationHook);
    manager.cycle.in_application_hook = true;
    manager.control.application_hook(manager.control.application_argument);
    manager.cycle.in_application_hook = false;
}

/// Last in the cycle, so that the drives see what it has sent.
void compute_virtual_drives(const nc_list& manager) {
    const auto compute = [&](const VirtualLibrary* library, UserEvent event) {
        // A null pointer means that this task class has no library to compute.
        if (library == nullptr || !library->started) return;
        log_user_event(manager, event);
        library->run_cycle();
    };
    compute(manager.hvl.library_in(manager.cycle.task_class), UserEvent::InControllerDrives);
    compute(&manager.simulation, UserEvent::SimulatedDrives);
}

void request_link_table(nc_list& manager) {
    NcLinkHeader& link = manager.link;
    if (link.request != NcLinkHeader::kTableRequested || manager.link_init_posted) return;

    // Stays set after a successful post, so that the next cycle does not post the same request
    // again. A failed post resets it and clears the request, so that a new request can try again.
    manager.link_init_posted = true;
    // A hand-over that failed for an earlier request does not answer this one: the idle task is to.
    if (link.result == link_word(NcLinkResult::HandoverFailed)) link.result = 0;
    link.status = static_cast<uint16_t>(manager.post({IdleCode::InitNcLink}));
    if (link.status == RTK_OK) return;
    link.result = link_word(NcLinkResult::HandoverFailed);
    link.request = 0;
    manager.link_init_posted = false;
}

}  // namespace

void nc_appl_task_TK_begin_funct(void* argument) {
    nc_list& manager = *static_cast<nc_list*>(argument);
    if (!manager.tasks.released) return;

    stamp_cycle(manager);
    keep_trace_alive(manager);
    if (!manager.control.stop) {
        if (advance_startup(manager) == DriveWork::Due) {
            serve_drives(manager);
        } else {
            serve_drives_running_on(manager);
        }
        call_application_hook(manager);
    }
    compute_virtual_drives(manager);
    // With a cam task and a running I/O image, no cam pass is started from here. Otherwise this
    // cycle triggers the task or, if there is none, runs the pass itself.
    if (!manager.cams.has_task() || !manager.io_image.running) transfer_cam_parallel_control(manager);
    poll_safety_logger(manager);
}

void nc_link_task_TK_begin_funct(void* argument) {
    nc_list& manager = *static_cast<nc_list*>(argument);
    if (!manager.tasks.released || manager.control.stop) return;
    if (manager.nc_link.table != nullptr) {
        nclink_cmd_tst(manager);
    } else {
        request_link_table(manager);
    }
}

void nc_appl_task_TK_begin(void* argument) {
    run_every_cycle(nc_appl_task_TK_begin_funct, argument);
}

void nc_link_task_TK_begin(void* argument) {
    run_every_cycle(nc_link_task_TK_begin_funct, argument);
}

}  // namespace krx
