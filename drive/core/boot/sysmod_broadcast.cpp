// Whether a download may go by broadcast, and how fast.
#include "drive/core/boot/sysmod_broadcast.h"

#include <algorithm>

#include "drive/core/model/net_trace.h"
#include "drive/core/support/error_log.h"

namespace krx {
namespace {

constexpr uint8_t kTypeWithoutBroadcast = 1;
constexpr uint16_t kLastVersionWithoutBroadcast = 8975;

// Microseconds. From the longer cycle on, the drives keep up with one segment a cycle.
constexpr uint32_t kUnpacedCycle = 800;
constexpr uint32_t kShortestPace = 400;

void trace_decision(NcMod& drive, TraceScope scope, bool broadcast) {
    write_info_net_trace_pardat1B(drive, scope, 0, 0, NetTraceCode::DownloadBroadcast, broadcast);
}

bool ncsys_dl_broadcast_next_requ_ok_PlkIf(const nc_list& manager, plk_if_state& interface) {
    BroadcastPacing& pacing = interface.download;
    if (!pacing.free_since) {
        const uint32_t state = manager.plk.plState(interface.channels.broadcast_handle);
        if ((state & pl::kSendStateMask) == pl::kSendPending) return false;
        pacing.free_since = manager.now();
    }
    if (interface.cycle_time >= kUnpacedCycle) return true;

    const uint32_t pace = std::max(interface.cycle_time, kShortestPace);
    const uint32_t now = manager.now();
    return now - pacing.last_request >= 2 * pace && now - *pacing.free_since >= pace;
}

void ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf(nc_list& manager) {
    for (bool ready = false; !ready;) {
        RtkSleepTaskUsec(0);
        ready = true;
        for (plk_if_state& interface : manager.plk_states) {
            if (interface.download.participating && !ncsys_dl_broadcast_next_requ_ok_PlkIf(manager, interface)) {
                ready = false;
            }
        }
    }
}

}  // namespace

bool ncsys_dl_broadcast_ok(const NcMod& drive) {
    if (drive.is_virtual() || drive.plk.interface->channels.broadcast_handle == 0) return false;
    if (drive.identity.hardware_type == kTypeWithoutBroadcast) return false;
    const DriveFirmware& firmware = drive.boot.firmware;
    const DrvSysMod& newest = firmware.system.state == DrvSysMod::State::Read ? firmware.system : firmware.boot_loader;
    return newest.state == DrvSysMod::State::Read && newest.identity.version > kLastVersionWithoutBroadcast;
}

bool ncsys_dl_broadcast_begin(nc_list& manager, const NcSysModDescriptor& module) {
    if (manager.config.broadcast_download == 0 || module.par_id != DrvParId::SystemModule) return false;
    for (plk_if_state& interface : manager.plk_states) interface.download = {};

    bool all_ok = true;
    for (NcMod& drive : manager.drives) {
        if (drive.boot.download.selected != &module) continue;
        const bool ok = ncsys_dl_broadcast_ok(drive);
        trace_decision(drive, TraceScope::Drive, ok);
        if (ok) drive.plk.interface->download = {.participating = true, .last_request = manager.now()};
        all_ok = all_ok && ok;
    }
    trace_decision(manager.first_drive(), TraceScope::Global, all_ok);

    if (all_ok && manager.yt.siosGetTimeUsec == nullptr) {
        log_warning(0, "siosGetTimeUsec() not available: NCSYS_DL_BROADCAST=0");
        trace_decision(manager.first_drive(), TraceScope::Global, false);
        return false;
    }
    return all_ok;
}

void ncsys_dl_broadcast_segment(nc_list& manager, const AcycRequest& segment, uint8_t counter) {
    ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf(manager);
    for (plk_if_state& interface : manager.plk_states) {
        BroadcastPacing& pacing = interface.download;
        if (!pacing.participating) continue;
        pacing.participating = acyc_broadcast_requ(*interface.first_drive, pacing.error, segment, counter);
        pacing.last_request = manager.now();
        pacing.free_since.reset();
    }
}

bool ncsys_dl_broadcast_reached(NcMod& drive) {
    drive.boot.download.cause = drive.plk.interface->download.error;
    return !drive.boot.download.cause.failed();
}

}  // namespace krx
