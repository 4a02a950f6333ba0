// Waits for the node, for the drive's operating system and for its synchronisation.
#include "drive/core/boot/startup_waits.h"

#include <utility>

#include "drive/core/boot/boot_state.h"
#include "drive/core/boot/node_state.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"

namespace krx {
namespace {

// Polls drives until they are ready for the next step of a start. The group waits first set a
// timer in every drive and then ask the drives in turns, so their times run side by side. When
// time runs out a warning is recorded and the drive counts as finished, so a slow drive does not
// end the start. The exception is a general status that cannot be read, which makes
// `WaitNcSysParEnable` answer false.
constexpr uint32_t kPreDelay = 5 * kTicksPerSecond;
constexpr uint32_t kPollState = 2;
constexpr uint32_t kPollGeneralStatus = 20;
constexpr uint32_t kMsPerSecond = 1000;

Progress wait_or_warn(NcMod& drive, uint32_t timeout, NcErrorNumber warning) {
    // `Finished` covers both success and time-out, so callers cannot tell them apart; the warning
    // carries the timeout in whole seconds.
    if (ticks_since(drive.boot.timer_start) <= timeout) return Progress::Running;
    write_err_rec_all(drive, {.number = warning, .info = timeout / kTicksPerSecond});
    return Progress::Finished;
}

void wait_for_state(const DriveGroup& group, WaitCondition condition, bool pre_delay) {
    if (pre_delay) nc_wait_ticks(kPreDelay);
    group.each([](NcMod& drive) {
        // Makes the first node state seen in this wait count as a change, so that it is traced.
        drive.boot.traced_node_state = DriveBoot::kNothingTraced;
        drive.boot.timer_start = nc_ticks();
    });
    group.in_turns(kPollState, condition);
}

/// In turns, so that a drive that never gets in step does not use up the time of those behind it.
void wait_synchron(const DriveGroup& group, uint32_t timeout_ms) {
    group.each([](NcMod& drive) {
        drive.boot.live_sign_seen = drive.live_sign.word;
        drive.boot.timer_start = nc_ticks();
    });
    group.in_turns(kPollState, [=](NcMod& drive) {
        if (drive.is_virtual()) return Progress::Finished;
        const uint32_t live_sign = drive.live_sign.word;
        // The status counts only together with a new live sign. If 7 was seen last, another 7
        // proves nothing and 8 is fresh, so a status left over from an interrupted connection does
        // not end the wait.
        const bool fresh = std::exchange(drive.boot.live_sign_seen, live_sign) != live_sign;
        if (fresh && reports_synchronous(drive)) return Progress::Finished;
        // Multiplied before dividing, so that parts of a second are not lost: 1500 ms at 100 ticks
        // per second would give 150 ticks.
        return wait_or_warn(drive, timeout_ms * kTicksPerSecond / kMsPerSecond, NcErrorNumber::DriveNotSynchronous);
    });
}

}  // namespace

Progress WaitPlkCycCommEnable(NcMod& drive) {
    if (get_plState_and_write_change_into_net_trace(drive) == pl::NodeState::Cyclic) return Progress::Finished;
    return wait_or_warn(drive, kBootTimeout, NcErrorNumber::CyclicEnableTimeout);
}

Progress WaitPlkAcycCommEnable(NcMod& drive) {
    const pl::NodeState state = get_plState_and_write_change_into_net_trace(drive);
    if (node_is_ready(state)) return Progress::Finished;
    // A node that is starting gets its full time again, so the timeout runs from the last moment
    // it was seen to start.
    if (node_is_starting(state)) drive.boot.timer_start = nc_ticks();
    return wait_or_warn(drive, kBootTimeout, NcErrorNumber::AcyclicEnableTimeout);
}

void WaitForState_NcMod(NcMod& drive, WaitCondition condition, bool pre_delay) {
    wait_for_state(DriveGroup(drive), condition, pre_delay);
}

void WaitForState_AllNcMod(nc_list& manager, WaitCondition condition, bool pre_delay) {
    wait_for_state(DriveGroup(manager), condition, pre_delay);
}

bool WaitNcSysParEnable(NcMod& drive, uint32_t start_tick) {
    if (drive.is_virtual()) return true;
    uint32_t busy = 0;
    // The status is read at least once, even if `start_tick` lies so far back that the time is
    // already over.
    do {
        const auto status = AcycAccess(drive, drive.boot.error).read<uint32_t>(DrvParId::GeneralStatus);
        if (!status) return false;
        note_general_status(drive, *status);
        busy = *status & (kGeneralStatusSystemBusy | kGeneralStatusEncoderBusy);
        if (busy == 0) return true;
        nc_wait_ticks(kPollGeneralStatus);
    } while (ticks_since(start_tick) < kParameterEnableTimeout);

    // The bits that were still set go into the warning, and the answer is true all the same.
    write_err_rec_all(drive, {.number = NcErrorNumber::ParameterEnableTimeout, .info = busy});
    return true;
}

void WaitNcSysParEnableAllNcMod(nc_list& manager) {
    // One start tick for the group, so the drives share a single timeout. If the first uses it all
    // up, each later one still gets its one reading.
    const uint32_t start = nc_ticks();
    DriveGroup(manager).each([=](NcMod& drive) {
        drive.boot.general_status.reset();
        return WaitNcSysParEnable(drive, start);
    });
}

void WaitDriveSynchron(NcMod& drive, uint32_t timeout_ms) {
    wait_synchron(DriveGroup(drive), timeout_ms);
}

void WaitDriveSynchronAllNcMod(nc_list& manager) {
    wait_synchron(DriveGroup(manager), kSynchronTimeoutMs);
}

bool reports_synchronous(NcMod& drive) {
    const DriveStatus status = drive.channels.front().cyclic.input.status;
    // Besides answering, this notes the status, except while the start-up state is `Running`.
    if (drive.manager->startup.state != BasisInitState::Running) note_drive_status(drive, 0, status);
    return status.any(DriveStatus::kSynchronous);
}

void note_general_status(NcMod& drive, uint32_t status) {
    // An emptied record differs from every status, so the first one after a reset is traced and
    // after that only changes are.
    if (std::exchange(drive.boot.general_status, status) != status) {
        write_status4B_net_trace(drive, 0, 0, net_trace_code(DrvParId::GeneralStatus), status);
    }
}

}  // namespace krx
