/*
 * Gathers the simulation settings of the deployed objects, settles one mode per channel and builds
 * the simulation library's memory for the POWERLINK drives concerned. Init_SIM_NcObjDepl notes one
 * record at a time in the channel, and the first channel found to be simulated also sets the
 * drive. Init_SIM_NcCfg relies on those notes, so it must run after the last record. It settles
 * the channels, switches the transport of the drives, and then counts, measures, allocates and
 * fills one block. A conflict of modes stays with its drive and does not stop the others.
 */
#include "drive/core/config/simulation.h"

#include <algorithm>

#include "drive/core/config/library_layout.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/heap.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

/// As much as one real frame can broadcast.
constexpr size_t kSimulatedFrameSize = 1488;

void show_mode(NcMod& drive, uint8_t channel, NcSimulationMode mode) {
    drive.axis(channel).axis().simulation.mode = mode;
    drive.virtual_axis(channel).axis().simulation.mode = mode;
}

/// Whether an object can live with its channel's mode. A setting that it has only from the target gives way.
bool Test_SIM_NcObj(const NcObj& object, NcSimulationMode mode) {
    const NcObjDepl* record = object.deployment;
    return record == nullptr || record->simulation_given != SimulationGiven::InDeployment ||
           record->simulation_mode == mode;
}

// Called for simulated drives alone. False means a conflict, and the caller then leaves the
// drive's remaining channels as they are.
bool settle_channel(NcMod& drive, uint8_t index) {
    NcChannel& channel = drive.channels[index];
    Simulation& simulation = channel.simulation;
    if (!simulation.configured) {
        // The drive boots through its first channel, so that one is needed in any case.
        if (!channel.deployed && index != 0) return true;
        simulation.simulated = true;
        // A deployed channel without a setting follows the drive's mode, while an undeployed first
        // channel gets the standard one.
        simulation.mode = channel.deployed ? drive.simulation.mode : NcSimulationMode::Standard;
        show_mode(drive, index, drive.simulation.mode);
        return true;
    }
    // The records of this channel all say Off, yet another channel has made the drive simulated.
    // Errors count channels from 1.
    if (simulation.mode == NcSimulationMode::Off) {
        return set_error(drive.init_error, NcErrorNumber::SimulationModeOffConflict, index + 1);
    }
    // Catches an axis and a virtual axis whose deployment records state different modes: the
    // channel holds one of them, so the other object fails the test.
    if (!Test_SIM_NcObj(drive.axis(index), simulation.mode) ||
        !Test_SIM_NcObj(drive.virtual_axis(index), simulation.mode)) {
        return set_error(drive.init_error, NcErrorNumber::SimulationModeConflict, index + 1);
    }
    show_mode(drive, index, simulation.mode);
    return true;
}

bool is_simulated(const NcMod& drive) {
    return drive.transport == Transport::Simulated;
}

bool is_simulated_channel(const NcMod& drive, uint8_t channel) {
    return is_simulated(drive) && drive.channels[channel].simulation.simulated;
}

// Reads the transport of the drives, so it gives the right counts only after Init_SIM_NcCfg has
// switched them.
LibraryMemory::Counts count_simulation(const nc_list& manager) {
    LibraryMemory::Counts counts;
    for (size_t index = 0; index < manager.plk_interfaces.size(); ++index) {
        if (std::ranges::any_of(manager.drives_on(NcDriveKind::Powerlink, index), is_simulated)) ++counts.interfaces;
    }
    for (const NcMod& drive : manager.drives) {
        for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
            if (is_simulated_channel(drive, channel)) ++counts.channels;
        }
    }
    counts.frame_bytes = counts.interfaces * kSimulatedFrameSize;
    return counts;
}

}  // namespace

void Init_SIM_NcObjDepl(NcMod& drive, const NcObj& object, const NcObjDepl& record) {
    Simulation& channel = drive.channel_of(object).simulation;
    // Set for Off as well, so that settle_channel can tell a channel that is switched off from one
    // without a setting.
    channel.configured = true;
    if (record.simulation_mode == NcSimulationMode::Off) return;

    // A mode from the deployment replaces what is there; one from elsewhere just fills a gap.
    if (record.simulation_given == SimulationGiven::InDeployment || channel.mode == NcSimulationMode::Off) {
        channel.mode = record.simulation_mode;
    }
    channel.simulated = true;
    // A copy of the channel's setting as it is now. Later records no longer change the drive's.
    if (!drive.simulation.simulated) drive.simulation = channel;
}

bool Init_SIM_NcCfg(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (!drive.simulation.simulated) continue;
        uint8_t channel = 0;
        while (channel < kChannelsPerDrive && settle_channel(drive, channel)) ++channel;
        if (drive.kind != NcDriveKind::Powerlink) continue;
        drive.transport = Transport::Simulated;
        drive.task_class = manager.cycle.task_class;
    }

    const LibraryMemory::Counts counts = count_simulation(manager);
    if (counts.interfaces == 0) return true;
    Arena measure;
    // A trial layout in an arena without memory, made for its size. It must use the same counts as
    // the real layout below, or the block would not fit.
    LibraryMemory{measure, counts};
    HeapBuffer block;
    if (block.allocate(measure.size()) != 0) {
        log_error(measure.size(), "SM_malloc SIM_NcCfg memory");
        return false;
    }

    // Released from the buffer, so that the block is not freed on return; the simulation goes on
    // using it.
    Arena arena(block.release());
    LibraryMemory memory(arena, counts);
    manager.simulation.configuration.task_class = manager.cycle.task_class;
    for (size_t index = 0; index < manager.plk_interfaces.size(); ++index) {
        const std::span<NcMod> drives = manager.drives_on(NcDriveKind::Powerlink, index);
        // The same test as in count_simulation, so that as many interfaces are added as were
        // counted.
        if (std::ranges::none_of(drives, is_simulated)) continue;
        memory.add_interface(manager.simulation, drives, kSimulatedFrameSize, is_simulated_channel);
    }
    return true;
}

}  // namespace krx
