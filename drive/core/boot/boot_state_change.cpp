// Resets drives into their boot loader and starts their operating system. A drive may do either without answering.
#include <mutex>
#include <optional>

#include "drive/core/boot/boot_state.h"
#include "drive/core/boot/node_state.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/network/powerlink_driver.h"

namespace krx {
namespace {

constexpr uint8_t kTypeWithCycleTimeMode = 12;
constexpr uint32_t kFirstProtocol = 1;
constexpr uint32_t kPollRestartingDrive = 5;

uint32_t protocol_version(const NcMod& drive) {
    return drive.plk.interface != nullptr ? drive.plk.interface->protocol_version : kFirstProtocol;
}

bool starts_system(const BootStateChange& change) {
    return change.target == BootState::System;
}

bool applies_to(const NcMod& drive, const BootStateChange& change) {
    if (change.only_if_different && drive.boot.state == change.target) return false;
    return !change.download || drive.boot.download.selected != nullptr;
}

/// Never repeated: the drive may have obeyed already.
bool send_command(NcMod& drive, err_rec& status, const BootStateChange& change) {
    const AcycAccess access = AcycAccess(drive, status).without_repetition();
    return starts_system(change) ? access.write(DrvParId::ChangeBootState, kStartSystemKey)
                                 : access.write(DrvParId::SoftwareReset);
}

void enter_changing_phase(NcMod& drive, const BootStateChange& change) {
    forget_drive_work(drive);
    if (change.download) return;
    set_net_phase(drive, starts_system(change) ? NetPhase::ChangingToSystem : NetPhase::ChangingToBootLoader);
}

/// The state in which the drive next answers; nothing when the time-out, counted from `start`, comes first.
std::optional<BootState> await_any_boot_state(NcMod& drive, uint32_t start) {
    do {
        nc_wait_ticks(kPollRestartingDrive);
        if (!node_is_ready(get_plState_and_write_change_into_net_trace(drive))) continue;
        err_rec ignored;
        if (const auto state = AcycAccess(drive, ignored).read<BootState>(DrvParId::BootState)) {
            drive.boot.state = *state;
            write_info_net_trace(drive, 0, 0, net_trace_code(DrvParId::BootState), static_cast<uint16_t>(*state));
            return state;
        }
    } while (ticks_since(start) < kBootTimeout);
    return std::nullopt;
}

/// A reset from the boot loader shows only in the burn status, which it clears.
bool has_obeyed(NcMod& drive, BootState state, const BootStateChange& change) {
    if (change.only_if_different && state == change.target) return true;
    if (!change.download) return false;
    err_rec ignored;
    const auto burn_status = AcycAccess(drive, ignored).read<uint8_t>(DrvParId::ModuleBurnStatus);
    return burn_status && *burn_status != kBurnStatusBurnt;
}

void report_delay(NcMod& drive, const BootStateChange& change) {
    if (change.download || protocol_version(drive) != kFirstProtocol) return;
    if (drive.manager->config.report_boot_delays == 0) return;
    write_err_rec_all(drive, {.number = starts_system(change) ? NcErrorNumber::DelayBeforeSystemStart
                                                              : NcErrorNumber::DelayBeforeReset});
}

/// Repeats the command until the drive confirms it or turns out to have obeyed. One time-out covers all tries; the
/// reading that follows tells what became of a drive that used it up.
void insist_on_change(NcMod& drive, const BootStateChange& change) {
    const uint32_t start = nc_ticks();
    do {
        drive.boot.state = BootState::Unknown;
        err_rec ignored;
        if (send_command(drive, ignored, change)) return;
        const std::optional<BootState> state = await_any_boot_state(drive, start);
        if (!state || has_obeyed(drive, *state, change)) return;
        report_delay(drive, change);
    } while (ticks_since(start) < kBootTimeout);
}

}  // namespace

bool drive_cycle_time_mode_ok(NcMod& drive) {
    if (drive.is_virtual()) return true;
    const uint8_t mode = configuration_of(drive).cycle_time_mode;
    if (mode == 0) return true;
    if (drive.identity.hardware_type != kTypeWithCycleTimeMode) {
        drive.boot.error = {.number = NcErrorNumber::CycleTimeModeNotAllowed};
        return false;
    }
    return AcycAccess(drive, drive.boot.error).write(DrvParId::CycleTimeMode, mode);
}

bool ChangeBootState(NcMod& drive, const BootStateChange& change) {
    if (!applies_to(drive, change)) return true;
    if (starts_system(change) && !drive_cycle_time_mode_ok(drive)) return false;

    if (err_rec status; !send_command(drive, status, change) && protocol_version(drive) <= kFirstProtocol) {
        drive.boot.error = status;
        return false;
    }
    enter_changing_phase(drive, change);
    if (!ReadBootState_WithLoop(drive, kBootTimeout)) return false;

    if (drive.boot.state != change.target) {
        drive.boot.error = wrong_boot_state(drive, change.target);
        return false;
    }
    if (starts_system(change)) drive.phase.system_restarted = true;
    return true;
}

bool ChangeBootStateAllNcMod(nc_list& manager, const BootStateChange& change) {
    const DriveGroup group(manager);
    bool any_requested = false;
    for (auto drive = manager.drives.rbegin(); drive != manager.drives.rend(); ++drive) {
        const bool requested = group.includes(*drive) && applies_to(*drive, change);
        drive->boot.state_read.change_requested = requested;
        any_requested = any_requested || requested;
        if (!requested || (starts_system(change) && !drive_cycle_time_mode_ok(*drive))) continue;

        nc_wait_ticks(1);
        insist_on_change(*drive, change);
        enter_changing_phase(*drive, change);
        if (starts_system(change)) drive->phase.system_restarted = true;
    }
    return any_requested;
}

}  // namespace krx
