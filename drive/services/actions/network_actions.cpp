/*
 * Carries out the network and trace actions of the immediate table, mostly by leaving a request
 * that other tasks take up. A restart of all drives and one of a single drive exclude each other
 * through `reinit.busy` of each drive. Both first note whether a drive was running, then show it
 * to the application as no longer initialised, and only then make the request. Much of the state
 * exists twice, once for internal use and once in the structures the application reads, and the
 * functions keep the two in step.
 */
#include "drive/services/actions/network_actions.h"

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

/// Answered in place of the bus number of a drive that has none.
constexpr NcIfResult kNoBus{0xFFFF};

// The status the application sees, not to be confused with `manager.startup`, which holds the
// state that drives the start-up.
NcManagerStartup& startup_status(const nc_list& manager) {
    return manager.manager_object().manager_struct().startup;
}

// Leaves an error record on the object as well, so the application can learn the reason behind the
// plain `NotPossibleNow`.
NcIfResult refuse_now(NcObj& object, NcErrorNumber number) {
    write_err_rec(object, {.number = number});
    return NcIfResult::NotPossibleNow;
}

/// Lets the application see at once that the drive is no longer initialised.
void SetAxObjectUserStatus_NETPHASE_INIT_STARTED(NcMod& drive) {
    drive.phase.detailed = NetPhase::Reinitialising;
    drive.phase.initialised = false;
    drive.phase.drive_status = false;
    for (NcObj& object : drive.objects) {
        // Objects on channels that are not enabled keep their old status.
        if (!drive.channel_of(object).enabled) continue;
        if (object.has_axis_struct()) {
            NcAxisNetwork& network = object.axis().network;
            network.phase = NetPhase::Reinitialising;
            network.initialised = 0;
            network.drive_status = 0;
        } else {
            object.module().network.phase = NetPhase::Reinitialising;
            object.module().network.initialised = 0;
        }
    }
}

/// All or none.
bool claim_all_drives(nc_list& manager) {
    for (size_t index = 0; index < manager.drives.size(); ++index) {
        if (manager.claim(manager.drives[index].reinit.busy)) continue;
        // Gives back only the claims made here. If the drive at index 2 is taken, drives 0 and 1
        // are released, while the claim on drive 2 belongs to someone else and stays.
        for (NcMod& claimed : manager.drives.first(index)) claimed.reinit.busy = 0;
        return false;
    }
    return true;
}

void request_first_start(nc_list& manager) {
    startup_status(manager).progress = 1;
    startup_status(manager).started = 1;
    // The state comes last, because it is what sets the start-up going; the status must be ready
    // by then.
    manager.startup.state = BasisInitState::FirstStart;
}

void request_restart(nc_list& manager, NcAction action) {
    // The state to restart from is only stored here. `state` itself becomes `RestartRequested`,
    // again as the last step.
    manager.startup.restart = action == NcAction::Init ? BasisInitState::RestartStopped : BasisInitState::RestartAll;
    startup_status(manager).progress = 1;
    // Also reopens the time in which `exclude_drive` may show an axis as stopped.
    startup_status(manager).done = 0;
    manager.startup.state = BasisInitState::RestartRequested;
}

void set_restart_index(nc_list& manager, uint32_t index) {
    manager.trace.set_restart_index(index);
    // The record takes the index as the trace now holds it, read back instead of using the
    // argument.
    write_info_net_trace_pardat4B(manager.first_drive(), TraceScope::Global, 0, 0, NetTraceCode::RestartIndex,
                                  manager.trace.restart_index());
}

}  // namespace

NcIfResult reinitialise_all_drives(const ActionCall& call) {
    nc_list& manager = call.manager;
    // On success the claims outlast this function, so further restarts are refused until they are
    // given back.
    if (!claim_all_drives(manager)) return refuse_now(call.object, NcErrorNumber::NetworkInitActive);

    const BasisInitState state = manager.startup.state;
    // The start-up that is under way gives the drives back when it ends.
    if (state != BasisInitState::NotRequested && state != BasisInitState::Running) return NcIfResult::NotPossibleNow;

    // Before the request, which the NC application task may take up at once.
    for (NcMod& drive : manager.drives) {
        // Must be read before the next line, which clears `initialised`.
        drive.boot.was_running = drive.phase.initialised.load();
        SetAxObjectUserStatus_NETPHASE_INIT_STARTED(drive);
    }
    if (state == BasisInitState::NotRequested) {
        request_first_start(manager);
    } else {
        request_restart(manager, call.action);
    }
    return NcIfResult::Ok;
}

NcIfResult reinitialise_drive(const ActionCall& call) {
    NcMod& drive = call.drive;
    // A single drive can be restarted only after a first start was requested, and not if its own
    // initialisation failed.
    if (drive.init_error.failed() || call.manager.startup.state == BasisInitState::NotRequested) {
        return NcIfResult::ObjectNotReady;
    }
    if (!call.manager.claim(drive.reinit.busy)) return refuse_now(call.object, NcErrorNumber::NetworkInitActive);

    // Kept in `reinit`, whereas a restart of all drives keeps it in `boot`. Here too it has to be
    // read before the status is cleared.
    drive.reinit.was_running = drive.phase.initialised;
    SetAxObjectUserStatus_NETPHASE_INIT_STARTED(drive);
    // The action has to be in place before the request is marked as made.
    drive.reinit.action = call.action;
    drive.reinit.request = DriveReinit::Request::Made;
    drive.phase.coarse = NetPhase::Reinitialising;
    return NcIfResult::Ok;
}

NcIfResult exclude_drive(const ActionCall& call) {
    NcMod& drive = call.drive;
    // Excluding a drive twice is no error; the second call changes nothing.
    if (drive.boot.skip) return NcIfResult::Ok;
    drive.boot.skip = true;
    drive.boot.stop = true;
    drive.boot.state = BootState::Unknown;

    // The comparison relies on the order of the `NetPhase` values. Once the start-up is done or
    // the drive has reached its boot loader, the phase shown for the axis stays as it is.
    if (startup_status(call.manager).done == 0 && drive.phase.detailed < NetPhase::InBootLoader) {
        call.object.axis().network.phase = NetPhase::Stopped;
        write_info_net_trace_pardat1B(drive, TraceScope::Drive, call.object.trace_extra(), call.object.channel,
                                      NetTraceCode::NetPhase, static_cast<uint8_t>(NetPhase::Stopped));
    }
    return NcIfResult::Ok;
}

NcIfResult start_network(const ActionCall& call) {
    // Later calls return `Ok` without effect, so any number of objects may ask for the first
    // start. Unlike a restart, this claims no drive.
    if (call.manager.startup.state == BasisInitState::NotRequested) request_first_start(call.manager);
    return NcIfResult::Ok;
}

NcIfResult acknowledge_system_restart(const ActionCall& call) {
    NcAxisNetwork& network = call.object.axis().network;
    if (network.initialised == 0) return refuse_now(call.object, NcErrorNumber::RestartAcknowledgeNotAllowed);
    // The application's flag and the drive's own are cleared together, and only while the network
    // is initialised.
    network.system_restarted = 0;
    call.drive.phase.system_restarted = false;
    return NcIfResult::Ok;
}

NcIfResult copy_interface_name(const ActionCall& call) {
    text_string_copy(call.object.axis().service.text, call.manager.interface_name(call.drive).view());
    return NcIfResult::Ok;
}

NcIfResult tell_cyclic_task_class(const ActionCall& call) {
    // The result is the task class itself, not a status. A virtual drive has its own; the others
    // share the manager's.
    return NcIfResult{call.drive.is_virtual() ? call.drive.task_class : call.manager.cycle.task_class};
}

NcIfResult tell_bus_number(const ActionCall& call) {
    // Here too the number is the result: a drive on bus 2 answers 2.
    return call.drive.is_virtual() ? kNoBus : NcIfResult{call.drive.bus};
}

NcIfResult keep_trace_records(const ActionCall& call) {
    NcManagerNetTrace& status = call.object.manager_struct().net_trace;
    // A repeated call must not move the index forward, or records kept since the first call would
    // be given up.
    if (status.kept_by_application != 0) return NcIfResult::Ok;
    // One more, for the record that tells of it.
    set_restart_index(call.manager, call.manager.trace.write_index() + 1);
    status.kept_by_application = 1;
    return NcIfResult::Ok;
}

NcIfResult release_trace_records(const ActionCall& call) {
    // Unlike keeping, this is done without looking at the flags, and it also ends the keeping that
    // `startup_kept` stands for.
    set_restart_index(call.manager, 0);
    NcManagerNetTrace& status = call.object.manager_struct().net_trace;
    status.kept_by_application = 0;
    status.startup_kept = 0;
    return NcIfResult::Ok;
}

NcIfResult switch_network_trace(const ActionCall& call) {
    const bool on = call.action == NcAction::SwitchOn;
    call.manager.trace.set_active(on);
    call.object.manager_struct().net_trace.enabled = on ? 1 : 0;
    return NcIfResult::Ok;
}

NcIfResult reset_network_trace(const ActionCall& call) {
    NcManagerNetTrace& status = call.object.manager_struct().net_trace;
    // Set before the post, because the idle task may be done before `post` returns; setting it
    // afterwards could leave it standing for good. A failed post takes it back.
    status.reset_pending = 1;
    const NcIfResult result = call.post({IdleCode::ResetNetworkTrace});
    if (result != NcIfResult::Ok) status.reset_pending = 0;
    return result;
}

NcIfResult save_network_trace(const ActionCall& call) {
    // The old result goes before the post, so that it cannot be taken for the new one and the new
    // one is not wiped out.
    call.object.manager_struct().net_trace.save.clear_result();
    return call.post({IdleCode::SaveNetworkTrace, &call.drive, &call.object});
}

}  // namespace krx
