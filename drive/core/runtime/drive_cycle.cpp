#include "drive/core/runtime/drive_cycle.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/network/list_pipeline.h"
#include "drive/core/runtime/channel_cycle.h"
#include "drive/core/runtime/reinitialisation.h"

namespace krx {
namespace {

void switch_structure(NcObj& object) {
    std::swap(object.head.application, object.link.other);

    // The tool can work with an axis whose drive is down; the application gets it back as it was.
    ObjectAccess& access = object.access;
    if (object.link.request == LinkSwitch::Request::ToCopy) {
        if (!access.usable) {
            access.usable = access.usable_without_network = true;
            object.command.busy = object.hprio.busy = 0;
        }
    } else if (access.usable_without_network) {
        access.usable = access.usable_without_network = false;
        object.command.busy = object.hprio.busy = 1;
    }
    object.link.request = LinkSwitch::Request::None;
}

void NcLink_switch(NcMod& drive) {
    if (drive.reinit.busy != 0) return;
    const std::lock_guard lock(drive.manager->locks.global_data);
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        const bool command_under_way = object.command.busy != 0 && object.access.usable;
        if (object.link.request == LinkSwitch::Request::None || command_under_way) continue;
        switch_structure(object);
        drive.link_switches = drive.link_switches - 1;
    }
}

void report_loss(NcMod& drive) {
    LiveSign& live_sign = drive.live_sign;
    const err_rec error{.number = NcErrorNumber::LiveSignTimeout, .info = drive.timing.cycle * (live_sign.limit + 1U)};
    if (live_sign.report_into_objects) {
        write_err_rec_all(drive, error);
    } else {
        write_ncman_err_net_trace(drive, error);
    }
    live_sign.loss_reported = true;
    set_net_phase(drive, NetPhase::Stopped);
}

Frame supervise(NcMod& drive) {
    LiveSign& live_sign = drive.live_sign;
    if (live_sign.word != live_sign.seen || drive.is_virtual()) {
        live_sign.seen = live_sign.word;
        live_sign.misses = 0;
        live_sign.loss_reported = false;
        return Frame::New;
    }
    const bool watched = !live_sign.loss_reported && !drive.manager->flags.has(ManagerFlags::kNoLiveSignSupervision);
    if (watched && ++live_sign.misses > live_sign.limit && drive.phase.initialised) report_loss(drive);
    return Frame::Missing;
}

/// For objects that were allocated before the start-up knew which channels the drive has.
void report_missing_channels(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    for (NcObj& object : drive.objects) {
        if (object.missing_channel != MissingChannelReport::Due) continue;
        if (!drive.channel_of(object).enabled) {
            write_err_rec(object, {.number = NcErrorNumber::ChannelNotEnabled, .info = drive.channel_count});
        }
        object.missing_channel = MissingChannelReport::Done;
    }
    drive.objects_without_mapping = 0;
}

void TK_begin(NcMod& drive) {
    const Frame frame = supervise(drive);
    for (uint8_t channel = 0; channel < drive.channel_count; ++channel) TK_begin_channel(drive, channel, frame);
    if (std::atomic_ref(drive.objects_without_mapping).load(std::memory_order_relaxed) != 0)
        report_missing_channels(drive);
}

}  // namespace

void serve_stops(NcMod& drive) {
    TK_begin(drive);
}

void serve_drive(NcMod& drive) {
    NcNetCyc_NcMod_Funct(drive, drive.manager->cycle.task_class);
    if (drive.link_switches != 0) NcLink_switch(drive);
    if (drive.phase.coarse != NetPhase::Running) TK_begin_net_init(drive);
    TK_begin(drive);
}

}  // namespace krx
