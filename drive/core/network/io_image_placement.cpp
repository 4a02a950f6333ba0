/*
 * Picks, for one interface at a time, the task that runs the parameter channel through the I/O
 * image, and later derives each drive's pace from the time between its frames. The first step
 * stores the channel's cycle in the interface state and the second step divides by it, so the
 * interface must be set up before its drives. Both steps demand an integral ratio of the cycles; a
 * misfit leaves the channel off and an error record in the drives' objects, but does not stop the
 * start-up. The task classes gathered in the manager's mask are those for which tasks are
 * installed afterwards.
 */
#include "drive/core/network/io_image_placement.h"

#include <algorithm>

#include "drive/core/model/error_records.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/support/cycle_times.h"
#include "drive/core/support/error_log.h"
#include "platform/task_class.h"

namespace krx {
namespace {

// A class configured for the interface wins without further checks here. Otherwise the manager's
// own class is taken if its cycle equals the interface's, and the channel's own task in all other
// cases.
uint8_t task_class_for(const nc_list& manager, const plk_if_state& state) {
    if (state.output_task_class != 0) return state.output_task_class;

    // The channel's own task also paces the parallel cam transfer, so that one cannot do without it.
    const bool manager_fits =
        manager.cycle.time == state.cycle_time && !manager.io_image.for_cams && manager.cycle.task_class != TC_FIRST;
    return manager_fits ? manager.cycle.task_class : DriveIoImage::kOwnTask;
}

// `kOwnTask` is a marker and not a class whose cycle can be read, so the first class stands in for
// it. The failure code travels in `info`.
err_rec read_channel_cycle(plk_if_state& state, uint8_t task_class, const char* name) {
    const uint32_t pacing_class = task_class == DriveIoImage::kOwnTask ? uint32_t{TC_FIRST} : task_class;
    const int32_t result = GetTaskclassCycleTime(pacing_class, &state.io_image_cycle);
    if (result == TC_OK) return {};
    log_error(0, "%s: GetTaskclassCycleTime() for output cycle task class (Cyclic #%d): Error=%d", name,
              static_cast<int>(pacing_class), result);
    return {.number = NcErrorNumber::CycleTimeUnreadable, .info = static_cast<uint32_t>(result)};
}

void log_choice(const nc_list& manager, const plk_if_state& state, uint8_t task_class, const char* name) {
    FixedText<31> task;
    if (task_class == DriveIoImage::kOwnTask) {
        task.append(manager.io_image.task.name.data());
    } else if (task_class == manager.cycle.task_class) {
        task.append(manager.tasks.application.name.data());
    } else {
        format_text(task.tail(), "Krx10McCycTC%u", task_class);
    }

    if (state.output_task_class != 0) {
        log_info(0, "%s: NetCyc handled by '%s' (output cycle task class: 'Cyclic #%d')", name, task.c_str(),
                 task_class);
    } else {
        log_info(0, "%s: NetCyc handled by '%s'", name, task.c_str());
    }
}

void disable_for_interface(const nc_list& manager, const plk_if_state& state, const char* name) {
    log_warning(0, "%s: No integral ratio between PlkCycle=%lu and NetCycCycle=%lu", name,
                static_cast<unsigned long>(state.cycle_time), static_cast<unsigned long>(state.io_image_cycle));
    log_warning(0, "%s: NetCyc is disabled for this network interface", name);
    for (NcMod& drive : drives_of(manager, state.index)) {
        write_err_rec_all(drive, {.number = NcErrorNumber::NetCycDisabledForInterface, .info = state.io_image_cycle});
    }
}

// The interface check has already enabled the drive, so the flag must be taken back here.
void disable_for_drive(NcMod& drive, uint32_t period) {
    const plk_if_state& state = *drive.plk.interface;
    const InterfaceText text = interface_text(configuration_of(drive).name);
    const char* name = text.c_str();
    drive.io_image.enabled = false;
    write_err_rec_all(drive, {.number = NcErrorNumber::NetCycDisabledForDrive, .info = state.io_image_cycle});
    log_warning(0, "%s.ST%u: No integral ratio between PlkMuxCycle=%lu (%lu*%lu) and NetCycCycle=%lu", name, drive.node,
                static_cast<unsigned long>(period), static_cast<unsigned long>(state.cycle_time),
                static_cast<unsigned long>(state.mux_prescale), static_cast<unsigned long>(state.io_image_cycle));
    log_warning(0, "%s.ST%u: NetCyc is disabled for this module", name, drive.node);
}

}  // namespace

err_rec nc_net_if_init_nc_net_cyc(nc_list& manager, plk_if_state& state, const char* name) {
    if (!manager.io_image.requested()) return {};

    const uint8_t task_class = task_class_for(manager, state);
    // A higher class number means a slower task, and the channel may not run slower than the
    // manager.
    if (task_class > manager.cycle.task_class) {
        log_error(0, "%s: Output cycle task class (Cyclic #%d) > NC manager task class (Cyclic #%u)", name, task_class,
                  manager.cycle.task_class);
        return {.number = NcErrorNumber::OutputTaskClassTooSlow};
    }
    if (const err_rec error = read_channel_cycle(state, task_class, name); error.failed()) return error;

    // Each bit stands for one class, so class 3 adds 0x8, and several interfaces can add theirs.
    // The manager's own class is left out, because the bits ask for additional tasks.
    if (task_class != manager.cycle.task_class) manager.io_image.task_classes |= 1U << task_class;
    log_choice(manager, state, task_class, name);

    // The return without an error comes before the loop that enables the drives, so the interface
    // itself still starts.
    if (!integral_ratio(state.cycle_time, state.io_image_cycle)) {
        disable_for_interface(manager, state, name);
        return {};
    }
    for (NcMod& drive : drives_of(manager, state.index)) {
        drive.io_image.task_class = task_class;
        drive.io_image.enabled = !drive.is_virtual();
    }
    return {};
}

void pace_io_image_channel(NcMod& drive, uint32_t period) {
    const uint32_t cycle = drive.plk.interface->io_image_cycle;
    // A multiplexed drive gets its frames less often than once per interface cycle, so the ratio
    // has to be checked again with the drive's own period.
    if (!integral_ratio(period, cycle)) return disable_for_drive(drive, period);

    const uint32_t spacing = drive.manager->io_image.spacing;
    // The time-out is counted in channel cycles. With a drive cycle of 2000, a channel cycle of
    // 400 and a cyclic time-out of 10 it is 5 * 10 = 50; a channel slower than the drive cycle
    // uses the factor 1 instead of 0.
    drive.io_image.timeout = std::max(drive.timing.cycle / cycle, 1U) * drive.timing.cyclic_timeout;
    // The ratio is the number of channel cycles from one record to the next. With spacing 2,
    // period 800 and cycle 400 it is 2 * 2 = 4, which is two frames; with cycle 1600 one channel
    // cycle already spans both frames, so it is 1.
    drive.io_image.ratio = cycle >= spacing * period ? 1 : spacing * std::max(period / cycle, 1U);
}

}  // namespace krx
