#include "drive/core/runtime/startup_cycle.h"

#include "drive/core/boot/startup.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/model/net_trace.h"

namespace krx {
namespace {

constexpr uint8_t kProgressAtEnd = 90;

void post_startup(nc_list& manager, BasisInitState requested) {
    manager.startup.state = BasisInitState::Posted;
    if (manager.post({IdleCode::BasisInit, requested}) != RTK_OK) manager.startup.state = requested;
}

void publish_startup_error(NcMod& drive) {
    err_rec& error = drive.boot.error;
    if (!error.failed()) return;

    if (drive.phase.detailed != NetPhase::Stopped) set_net_phase(drive, NetPhase::Stopped);
    if (error.number != NcErrorNumber::AlreadyReported) write_err_rec_all(drive, error);
    write_ncman_err_net_trace(drive, {.number = NcErrorNumber::BasisInitAborted});
    error = {};
}

/// A variable that is declared with an initial value is overwritten after the manager has set it up.
void check_application_structures(const NcMod& drive) {
    for (NcObj& object : drive.objects) {
        if (object.header().object != &object) write_err_rec(object, {.number = NcErrorNumber::ObjectDataInvalid});
    }
}

/// Protects the start-up's records from being overwritten, if at least half of the ring is left for later ones.
void keep_startup_records(nc_list& manager) {
    net_trace& trace = manager.trace;
    if (!trace.active() || trace.wrapped() || trace.restart_index() != 0) return;
    const uint32_t index = trace.write_index() + 1;
    if (index > trace.record_count() / 2) return;

    write_info_net_trace_pardat4B(manager.first_drive(), TraceScope::Global, 0, 0, NetTraceCode::RestartIndex, index);
    trace.set_restart_index(index);
    manager.manager_object().manager_struct().net_trace.startup_kept = 1;
}

void finish_startup(nc_list& manager) {
    for (const NcMod& drive : manager.drives) check_application_structures(drive);
    keep_startup_records(manager);

    NcManagerStartup& shown = manager.manager_object().manager_struct().startup;
    shown.progress = kProgressAtEnd;
    shown.done = 1;
    manager.startup.state = BasisInitState::Running;
}

void prepare_restart(nc_list& manager) {
    const BasisInitState restart = manager.startup.restart;
    bool ready = true;
    for (NcMod& drive : manager.drives) {
        if (BasisInitPrologue(drive, restart) == Progress::Running) ready = false;
    }
    if (ready) manager.startup.state = restart;
}

}  // namespace

DriveWork advance_startup(nc_list& manager) {
    switch (const BasisInitState state = manager.startup.state) {
        case BasisInitState::RestartStopped:
        case BasisInitState::RestartAll:
        case BasisInitState::FirstStart: post_startup(manager, state); break;
        case BasisInitState::Executed:
            for (NcMod& drive : manager.drives) publish_startup_error(drive);
            manager.startup.state = BasisInitState::FinalChecks;
            break;
        case BasisInitState::FinalChecks: finish_startup(manager); break;
        case BasisInitState::RestartRequested: prepare_restart(manager); return DriveWork::Due;
        case BasisInitState::Running: return DriveWork::Due;
        default: break;
    }
    return DriveWork::None;
}

}  // namespace krx
