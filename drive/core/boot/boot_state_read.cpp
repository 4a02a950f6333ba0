// Reads the boot state, patiently: a drive that has just been switched on or reset is off the network for a while.
#include <optional>
#include <utility>

#include "drive/core/boot/boot_state.h"
#include "drive/core/boot/node_state.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/network/powerlink_driver.h"

namespace krx {
namespace {

using Step = BootStateRead::Step;

constexpr uint32_t kPauseBetweenTries = 3 * kTicksPerSecond;
constexpr uint32_t kPollAllDrives = 20;
constexpr uint32_t kPollOneDrive = 5;

/// Only a driver that offers `plGetNodeInfo` tells a node that is not configured from one that is switched off.
bool node_is_unknown(const NcMod& drive, pl::NodeState state) {
    return state == pl::NodeState::NotConfigured && drive.manager->plk.plGetNodeInfo != nullptr;
}

bool timed_out(const NcMod& drive, uint32_t timeout) {
    return ticks_since(drive.boot.timer_start) > timeout;
}

void begin_reading(NcMod& drive) {
    drive.boot.state_read.step = Step::Start;
    drive.boot.timer_start = nc_ticks();
}

Step start(NcMod& drive) {
    drive.boot.traced_node_state = DriveBoot::kNothingTraced;
    drive.boot.state = BootState::Unknown;
    drive.boot.reached_step = NetInitReachedStep::ReadBootState;
    return Step::CheckNode;
}

Step check_node(NcMod& drive, uint32_t timeout) {
    const pl::NodeState state = get_plState_and_write_change_into_net_trace(drive);
    if (node_is_ready(state)) return Step::Send;
    if (node_is_unknown(drive, state)) {
        drive.boot.error = {.number = NcErrorNumber::PlkNodeNotConfigured};
        return Step::Done;
    }
    if (node_is_starting(state)) drive.boot.timer_start = nc_ticks();
    if (!timed_out(drive, timeout)) return Step::CheckNode;
    drive.boot.error = {.number = NcErrorNumber::BootAcyclicEnableTimeout, .info = timeout / kTicksPerSecond};
    return Step::Done;
}

void update_node_status(NcMod& drive) {
    uint32_t status = pl::kNodeStatusUnknown;
    if (driver_action(*drive.manager, drive.plk.ident, pl::Action::GetNodeStatus, status) != pl::kOk) return;
    if (std::exchange(drive.boot.state_read.node_status, status) != status) {
        write_info_net_trace_pardat4B(drive, TraceScope::Drive, 0, 0, NetTraceCode::NodeStatus, status);
    }
}

/// Only the error of the last try counts.
Step after_failed_try(NcMod& drive, uint32_t timeout) {
    if (timed_out(drive, timeout)) return Step::Done;
    drive.boot.error = {};
    drive.boot.state_read.pause_start = nc_ticks();
    return Step::Pause;
}

Step send(NcMod& drive, uint32_t timeout) {
    if (!drive.is_virtual()) {
        update_node_status(drive);
        acyc_take_late_answer(drive);
    }
    if (acyc_requ(drive, drive.boot.error, {.par_id = DrvParId::BootState})) return Step::Await;
    return after_failed_try(drive, timeout);
}

Step await(NcMod& drive, uint32_t timeout) {
    BootState answer{};
    if (acyc_resp(drive, drive.boot.error, mutable_bytes_of(answer)) == Progress::Running) return Step::Await;
    if (drive.boot.error.failed()) return after_failed_try(drive, timeout);
    // A node that has gone down since gave this answer before it restarted.
    if (!node_is_ready(get_plState_and_write_change_into_net_trace(drive))) return Step::CheckNode;
    drive.boot.state = answer;
    return Step::Done;
}

Step pause(NcMod& drive) {
    const auto traced = static_cast<pl::NodeState>(drive.boot.traced_node_state.load());
    const bool changed = get_plState_and_write_change_into_net_trace(drive) != traced;
    return changed || ticks_since(drive.boot.state_read.pause_start) >= kPauseBetweenTries ? Step::CheckNode
                                                                                           : Step::Pause;
}

Step next_step(NcMod& drive, uint32_t timeout) {
    switch (drive.boot.state_read.step) {
        case Step::Start: return start(drive);
        case Step::CheckNode: return check_node(drive, timeout);
        case Step::Send: return send(drive, timeout);
        case Step::Await: return await(drive, timeout);
        case Step::Pause: return pause(drive);
        case Step::Done: break;
    }
    return Step::Done;
}

bool is_chosen(const NcMod& drive, BootStateReadMode mode) {
    return mode == BootStateReadMode::All ||
           drive.boot.state_read.change_requested == (mode == BootStateReadMode::Changed);
}

}  // namespace

Progress ReadBootStateNcMod(NcMod& drive, uint32_t timeout) {
    for (;;) {
        const Step next = next_step(drive, timeout);
        const Step last = std::exchange(drive.boot.state_read.step, next);
        if (next == Step::Done) return Progress::Finished;
        if (next == last || last == Step::Send) return Progress::Running;
    }
}

void ReadBootStateAllNcMod(nc_list& manager, uint32_t timeout, BootStateReadMode mode) {
    nc_wait_ticks(kPollAllDrives);
    const DriveGroup group(manager);
    group.each(begin_reading);
    group.in_turns(kPollAllDrives, [=](NcMod& drive) {
        if (!is_chosen(drive, mode)) return Progress::Finished;
        if (drive.boot.skip) {  // The application has stopped waiting for this drive.
            acyc_abandon(drive);
            return Progress::Finished;
        }
        const Progress progress = ReadBootStateNcMod(drive, timeout);
        drive.boot.state_read.failed = drive.boot.error.failed();
        return progress;
    });
}

void read_boot_states_after_reset(nc_list& manager) {
    ReadBootStateAllNcMod(manager, kBootTimeout, BootStateReadMode::Changed);
    ReadBootStateAllNcMod(manager, kBootTimeout, BootStateReadMode::Unchanged);
}

bool ReadBootState_WithLoop(NcMod& drive, uint32_t timeout) {
    const DriveGroup group(drive);
    group.each(begin_reading);
    group.in_turns(kPollOneDrive, [=](NcMod& one) { return ReadBootStateNcMod(one, timeout); });
    return group.includes(drive);
}

bool ReadBootStateStepFunction(NcMod& drive) {
    if (drive.plk.ident != 0 && node_is_unknown(drive, get_plState_and_write_change_into_net_trace(drive))) {
        drive.boot.error = {.number = NcErrorNumber::PlkNodeNotConfigured};
        return false;
    }
    return ReadBootState_WithLoop(drive, kBootTimeout);
}

err_rec wrong_boot_state(const NcMod& drive, BootState expected) {
    return {.number = expected == BootState::System ? NcErrorNumber::WrongBootStateAfterStart
                                                    : NcErrorNumber::WrongBootStateAfterReset,
            .info = static_cast<uint16_t>(drive.boot.state.load())};
}

void TestBootStateAllNcMod(nc_list& manager, BootState expected) {
    DriveGroup(manager).each([=](NcMod& drive) {
        if (drive.boot.state != expected) drive.boot.error = wrong_boot_state(drive, expected);
    });
}

bool system_still_runs(NcMod& drive) {
    if (drive.is_virtual()) return true;
    const std::optional<uint16_t> state = AcycAccess(drive, drive.boot.error).read<uint16_t>(DrvParId::BootState);
    if (!state) return false;
    drive.boot.state = BootState{*state};
    if (drive.boot.state == BootState::System) return true;
    drive.boot.error = wrong_boot_state(drive, BootState::System);
    return false;
}

void TestKorvexResetAfterNcSysDL_NcMod(NcMod& drive) {
    if (drive.manager->config.reset_after_download != 0 || drive.boot.state != BootState::BootLoader) return;
    if (AcycAccess(drive, drive.boot.error).read<uint8_t>(DrvParId::ModuleBurnStatus) == kBurnStatusBurnt) {
        drive.boot.error = {.number = NcErrorNumber::ManualRestartNeeded};
    }
}

void TestKorvexResetAfterNcSysDL_AllNcMod(nc_list& manager) {
    DriveGroup(manager).each([](NcMod& drive) {
        if (!drive.is_virtual()) TestKorvexResetAfterNcSysDL_NcMod(drive);
    });
}

void WriteBootErrorAllNcMod(nc_list& manager, err_rec& setup_error) {
    for (NcMod& drive : manager.drives) drive.boot.error = setup_error;
    setup_error = {};
}

}  // namespace krx
