// The libraries that compute virtual drives, and what the deployment says about simulation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "drive/include/axis_struct.h"
#include "platform/virtual_drives.h"

namespace krx {

/// Laid out in init phase 0, completed and started by the idle task during the first start-up.
struct VirtualLibrary {
    vdrive::Configuration configuration{};  ///< Other modules may ask for its address.
    std::atomic<bool> started{false};

    std::span<vdrive::Interface> interfaces() const {
        return {configuration.interfaces, configuration.interface_count};
    }

    /// Computes one cycle of all its drives. Cyclic, in the library's task class.
    void run_cycle() const {
        if (started && configuration.cycle != nullptr) configuration.cycle(configuration.cycle_argument);
    }
};

/// Of a drive or a channel. A drive in the controller may be marked too; it then runs its own simulation model.
struct Simulation {
    bool configured = false;  ///< An object of the channel has a setting, if only "OFF".
    bool simulated = false;
    NcSimulationMode mode = NcSimulationMode::Off;
};

}  // namespace krx
