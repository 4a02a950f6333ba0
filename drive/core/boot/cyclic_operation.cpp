// The way into cyclic operation, and the default values.
#include "drive/core/boot/cyclic_operation.h"

#include <algorithm>

#include "drive/core/boot/boot_cyc_par.h"
#include "drive/core/boot/boot_state.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/network/channel_variables.h"
#include "drive/core/network/hook_tasks.h"
#include "drive/core/network/interface_setup.h"

namespace krx {
namespace {

constexpr uint32_t kLongestStopAfterEventUsec = 200'000;

/// The network trace shows these requests as the drive module's.
constexpr auto kAsModule = static_cast<uint8_t>(NcObjType::Module);

bool connect_real_drive(NcMod& drive) {
    if (!nc_net_CECreate_NcMod(drive, drive.boot.error) || !nc_net_properties_NcMod(drive, drive.boot.error)) {
        return false;
    }
    const plk_if_state& interface = *drive.plk.interface;
    drive.timing.network_cycle = interface.cycle_time;
    drive.timing.multiplex_factor = drive.plk.multiplexed ? interface.mux_prescale : 1;
    if (drive.phase.detailed >= NetPhase::ChangingToSystem) {
        write_info_net_trace_pardat1B(drive, TraceScope::Drive, 0, 0, NetTraceCode::MultiplexedStation,
                                      drive.plk.multiplexed);
    }
    return true;
}

/// Its library works on the channels' records in place, so there are no variables to create.
bool connect_virtual_drive(NcMod& drive) {
    drive.timing.multiplex_factor = 1;
    drive.io_image.enabled = false;
    if (drive.transport != Transport::Simulated || drive.phase.detailed < NetPhase::ChangingToSystem) return true;
    for (uint8_t channel = 0; channel < drive.channel_count; ++channel) {
        uint8_t task_class = 0;
        if (!init_mc_taskclass_function(drive, drive.boot.error, channel, task_class)) return false;
    }
    return true;
}

template <typename Step>
void each_enabled_channel(NcMod& drive, uint8_t count, Step step) {
    for (uint8_t channel = 0; channel < count; ++channel) {
        if (drive.channels[channel].enabled) step(channel);
    }
}

/// The boot commands have reached only the first channel of a simulated drive.
void add_simulation_modes(BootCycParBuilder& list, NcMod& drive) {
    each_enabled_channel(drive, drive.channel_count, [&](uint8_t channel) {
        const auto& simulation = drive.channels[channel].simulation;
        if (!simulation.simulated) return;
        list.on(channel, kAsModule);
        if (channel != 0) list.write(DrvParId::ChangeBootState, kStartSystemKey);
        list.write(DrvParId::SimulationCommand, uint16_t{static_cast<uint8_t>(simulation.mode)});
    });
}

/// For as long as the manager may take to notice a lost drive.
uint32_t stop_after_event_time(const NcMod& drive) {
    const uint64_t time = uint64_t{drive.timing.cycle} * (1U + drive.live_sign.limit);
    return static_cast<uint32_t>(std::min<uint64_t>(time, kLongestStopAfterEventUsec));
}

Progress step_list(NcMod& drive) {
    return BootCycParTransfer(drive, drive.boot.list, drive.boot.error);
}

void send_default_values(const DriveGroup& group) {
    group.each(BootCycPar_InitKorvexDefaultValues_NcMod_Init);
    group.in_turns(0, BootCycPar_InitKorvexDefaultValues_NcMod_Execute);
}

}  // namespace

bool NetworkInit_InitCyclicPlkOperation(NcMod& drive) {
    return drive.is_virtual() ? connect_virtual_drive(drive) : connect_real_drive(drive);
}

void NetworkInit_InitNcManDefaultValues(NcMod& drive) {
    drive.live_sign.misses = 0;
    for (NcObj& object : drive.axes_and_virtual_axes()) {
        object.work.factors = {.sent = {NcAxisBasisMove::kDefaultFactor, NcAxisBasisMove::kDefaultFactor}};
        if (!object.is_virtual_axis()) object.work.controller_mode = AxisWork::kDefaultControllerMode;
    }
    for (NcChannel& channel : drive.channels) channel.status_watch.previous = StatusWatch::kNothingTraced;
}

void BootCycPar_InitKorvexDefaultValues_NcMod_Init(NcMod& drive) {
    BootCycParBuilder list(drive.boot.list);
    if (drive.simulation.simulated) add_simulation_modes(list, drive);
    each_enabled_channel(drive, kChannelsPerDrive, [&](uint8_t channel) {
        uint32_t& shown = drive.module(channel).module().trace.max_data_length;
        list.on(channel, kAsModule).read(DrvParId::TraceMaxDataLength, shown);
    });

    list.on(0);
    if (!drive.is_virtual()) list.write(DrvParId::CouplingCycleFactor, drive.plk.interface->mux_prescale);
    const bool supervised = drive.manager->config.live_sign_control != 0;
    drive.live_sign.report_into_objects = supervised;
    if (!supervised) list.write(DrvParId::LiveSignTime, uint32_t{0});

    each_enabled_channel(drive, drive.channel_count, [&](uint8_t channel) {
        list.on(channel, kAsModule).write(DrvParId::StopAfterEventMinTime, stop_after_event_time(drive));
    });
}

Progress BootCycPar_InitKorvexDefaultValues_NcMod_Execute(NcMod& drive) {
    return step_list(drive);
}

bool BootCycPar_InitKorvexDefaultValues_NcMod(NcMod& drive) {
    send_default_values(DriveGroup(drive));
    return !drive.boot.error.failed();
}

void BootCycPar_InitKorvexDefaultValues_AllNcMod(nc_list& manager) {
    send_default_values(DriveGroup(manager));
}

bool NetworkInit_InitKorvexDefaultValues(NcMod& drive) {
    BootCycPar_InitKorvexDefaultValues_NcMod_Init(drive);
    const BootCycPar& list = drive.boot.list;
    return std::ranges::all_of(std::span(list.records).first(list.count), [&](const BootCycParRecord& record) {
        const AcycAccess access(drive, drive.boot.error, record.extra, record.channel);
        if (record.access == Access::Write) return access.write(record.par_id, Bytes(record.data).first(record.length));
        return access.read(record.par_id, {static_cast<uint8_t*>(record.destination), record.length}).has_value();
    });
}

bool BootCycPar_ReadParTestCycComm(NcMod& drive) {
    BootCycParBuilder list(drive.boot.list);
    each_enabled_channel(drive, kChannelsPerDrive,
                         [&](uint8_t channel) { list.on(channel, kAsModule).ask(DrvParId::TraceMaxDataLength); });
    DriveGroup(drive).in_turns(0, step_list);
    return !drive.boot.error.failed();
}

}  // namespace krx
