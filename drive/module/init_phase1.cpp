// Init phase 1: binds the functions of other modules, starts the cyclic tasks and lets the drives start.
#include "drive/core/config/task_control.h"
#include "drive/core/model/entry_chain.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/network/io_image_task.h"
#include "drive/core/network/pdo_mapping.h"
#include "drive/core/runtime/application_task.h"
#include "drive/core/runtime/cam_transfer.h"
#include "drive/core/runtime/link_handlers.h"
#include "drive/core/runtime/safety_logger.h"
#include "drive/core/support/error_log.h"
#include "drive/module/life_cycle.h"

namespace krx {
namespace {

using enum InitOutcome;

// The result of the binding is not looked at, so the phase goes on whether or not the function was
// found.
InitOutcome bind_node_info(nc_list& manager) {
    get_p_global_function("plGetNodeInfo", manager.plk.plGetNodeInfo, BindLevel::Silent);
    return Continue;
}

/// A drive whose frames cannot be mapped stays out; the others go on.
InitOutcome map_frames(nc_list& manager) {
    // A manager error skips the mapping for all drives, but the answer is still Continue: the data
    // object functions and the link are set up before stop_at_init_error ends the phase.
    if (manager.init_error.failed()) return Continue;
    for (NcMod& drive : manager.drives) {
        err_rec status;
        // The order of the two tests matters. A drive that already has an error is not mapped and
        // keeps its first error; otherwise the status of a failed mapping becomes the drive's init
        // error.
        if (!drive.init_error.failed() && !nc_net_Init_PDO_Mapping(drive, status)) drive.init_error = status;
    }
    return Continue;
}

InitOutcome bind_data_object_functions(nc_list& manager) {
    // Only this first group of functions is required. The result of the second does not influence
    // the outcome.
    if (!nc_read_ncda_fun(manager.files)) return Failed;
    nc_read_fileio_fun(manager.files);
    return Continue;
}

// Stands ahead of stop_at_init_error in the list, so the link is initialised even for a manager
// that has an init error.
InitOutcome open_link(nc_list& manager) {
    manager.link.phase1_reached = 1;
    nclink_init(manager);
    // Cleared after nclink_init, so a request that stands here by then is dropped.
    manager.link.request = 0;
    return Continue;
}

// Answers Stop and not Failed. The later steps are left out, no cyclic task is installed, and
// nc_man_init_sys2 still copies the error to the drives.
InitOutcome stop_at_init_error(nc_list& manager) {
    return stop_unless(!manager.init_error.failed());
}

/// As a cyclic program where the system has them, otherwise as a task that follows the class.
InitOutcome install_cyclic(nc_list& manager, nc_task& task, uint8_t task_class, CypEntry cycle, RtkTaskEntry body) {
    return fail_unless(install_cyclic_work(manager.yt, task_class, task, cycle, body, &manager));
}

InitOutcome install_application_task(nc_list& manager) {
    text_string_copy(manager.io_image.task.name, "Krx10NetCycSIOS");
    nc_task& task = manager.tasks.application;
    // The name carries the manager's task class: class 1 gives "Krx10CyclicTC1".
    format_text(task.name, "Krx10CyclicTC%u", manager.cycle.task_class);
    return install_cyclic(manager, task, manager.cycle.task_class, nc_appl_task_TK_begin_funct, nc_appl_task_TK_begin);
}

InitOutcome install_link_task(nc_list& manager) {
    constexpr uint8_t kLinkTaskClass = 3;
    nc_task& task = manager.tasks.link;
    text_string_copy(task.name, "Krx10NcLinkTask");
    return install_cyclic(manager, task, kLinkTaskClass, nc_link_task_TK_begin_funct, nc_link_task_TK_begin);
}

InitOutcome read_cycle_times(nc_list& manager) {
    ManagerCycle& cycle = manager.cycle;
    if (nc_get_taskclass_info(cycle.task_class, cycle.time, cycle.max_time) != NcErrorNumber::None) return Failed;
    // Drives with an init error get the values too. The global drive is set separately after the
    // loop.
    for (NcMod& drive : manager.drives) init_tk_values(drive, cycle.time, cycle.max_time);
    init_tk_values(manager.global_drive, cycle.time, cycle.max_time);
    return Continue;
}

InitOutcome decide_on_io_image(nc_list& manager) {
    return choose_io_image_mode(manager) ? Continue : Failed;
}

InitOutcome decide_on_parallel_cams(nc_list& manager) {
    return choose_cam_transfer_mode(manager) ? Continue : Failed;
}

InitOutcome check_safety_module(nc_list& manager) {
    const ncmod_properties module = get_ncmod_properties_by_name(manager.yt, "Tutelar");
    // A missing module is no error, and neither is one of the same or a newer version. Only an
    // older one stops the phase.
    if (!module.found() || module.version >= manager.version) return Continue;
    log_error(0, "KRX10MAN: Tutelar version < %s", nc_version_to_string(manager.version).c_str());
    // By now both tasks are installed. Stop leaves out the steps after this one, among them
    // set_first_phases, while the error number makes nc_man_init_sys2 pass the error on to the
    // drives.
    manager.init_error.number = NcErrorNumber::SafetyModuleTooOld;
    return Stop;
}

InitOutcome hook_up_safety_logger(nc_list& manager) {
    if (manager.config.safety_logger != 0 && manager.safety_data_mapped) init_Tutelar_LogErr_To_AxStruct(manager);
    return Continue;
}

/// Takes the system time from the network where it can, so that time stamps mean the same to all drives.
InitOutcome nwc_init_global_timing_conditions(nc_list& manager) {
    constexpr const char* kVariable = "%ID.SYSTIME";
    ManagerCycle& cycle = manager.cycle;
    pl::TaskClassInfo probe{};
    // Only the status counts here; the contents of the probe are not used. Any status other than
    // kNotImplemented goes on to try the network variable.
    if (manager.plk.plAction(0, pl::Action::GetTaskClassInfo, &probe, sizeof(probe)) == pl::kNotImplemented) {
        cycle.own_time = true;
        return Continue;
    }
    uint32_t handle = 0;
    const pl::Status status =
        manager.plk.plCECreate(kVariable, &cycle.system_time, static_cast<int8_t>(cycle.task_class), &handle);
    // Every status but kOk falls back to the manager's own time. That does not end the phase, and
    // on a simulation target it is not logged either.
    cycle.own_time = status != pl::kOk;
    if (cycle.own_time && !manager.simulation_target) log_info(0, "plCECreate(%s)=%u", kVariable, unsigned{status});
    return Continue;
}

InitOutcome set_first_phases(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (drive.init_error.failed()) write_err_rec_all(drive, drive.init_error);
        // A drive stays off for an init error or because its basic initialisation is switched off.
        // Only the first case leaves an error record.
        const bool stays_off = drive.init_error.failed() || drive.network_init.basis_init_off;
        set_net_phase(drive, stays_off ? NetPhase::Stopped : NetPhase::Reinitialising);
    }
    return Continue;
}

// clang-format off
constexpr InitStep<nc_list> kSteps[] = {
    bind_node_info,
    map_frames,
    bind_data_object_functions,
    open_link,
    stop_at_init_error,
    install_application_task,
    read_cycle_times,
    install_link_task,
    decide_on_io_image,
    decide_on_parallel_cams,
    check_safety_module,
    hook_up_safety_logger,
    nwc_init_global_timing_conditions,
    set_first_phases,
};
// clang-format on

/// The manager cannot run, so neither can any drive.
void spread_init_error(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        write_err_rec_all(drive, manager.init_error);
        // Replaces a number that the drive may have from its own failure, so afterwards all drives
        // show the manager's.
        drive.init_error.number = manager.init_error.number;
    }
}

}  // namespace

InitOutcome nc_man_init_sys2() {
    nc_list* manager = nullptr;
    // In service mode the manager is not even looked up. Either reason to stop returns before any
    // step has run, with tasks.released untouched.
    if (GetRpsAnchorAddress(0)->service_mode != 0 || get_p_nc_list(manager) != NcIfResult::Ok) return Stop;

    const InitOutcome outcome = run_steps<nc_list>(kSteps, *manager);
    if (outcome != Failed && manager->init_error.failed()) spread_init_error(*manager);
    // Set after the errors have been spread. Stop releases the tasks just as Continue does; only
    // Failed holds them back.
    manager->tasks.released = outcome != Failed;
    return outcome;
}

}  // namespace krx
