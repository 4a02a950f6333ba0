// What init phase 0 learns from the configuration and the deployment, before the manager record exists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "drive/core/model/configuration.h"
#include "drive/core/support/heap.h"
#include "drive/core/support/module_lookup.h"
#include "drive/core/support/platform_functions.h"

namespace krx {

/// Begins the name of a POWERLINK record that stands for an HVL interface.
inline constexpr std::string_view kHvlInterfacePrefix = "HVL.";

/// A CAN interface. The manager checks these records and then refuses the project.
struct CanIf {
    InterfaceName name;               ///< 0
    uint8_t reserved32;               ///< 32
    uint8_t node_count;               ///< 33: written by the reader.
    std::array<uint8_t, 6> reserved;  ///< 34
    std::array<uint16_t, 32> nodes;   ///< 40: ends at the first 0.
};
static_assert(sizeof(CanIf) == 104 && offsetof(CanIf, nodes) == 40);

struct StartupSummary {
    // Known before the configuration is read.
    YtFunct functions;
    ncmod_properties own_module;
    bool simulation_target = false;
    bool mc_library_present = false;

    ncmod_properties configuration_module;
    bool other_manager_present = false;  ///< Deployment modules of the other NC software count too.

    /// The copy of the configuration, then the deployment records, then the CNC list. All spans below lie in it.
    HeapBuffer memory;
    MutableBytes configuration;
    std::span<CanIf> can;
    std::span<PlkIf> powerlink;
    std::span<HvlIf> hvl;
    std::span<NcObjDepl> deployment;
    std::span<uint32_t> cnc_list;  ///< Room for a count and an address per deployed object.

    uint32_t drive_count = 0;
    uint32_t trace_record_count = 0;
    uint32_t axes_in_variables = 0;  ///< Axes and virtual axes whose structure is a process variable.
    uint32_t idle_task_priority = 0;
    uint8_t parameter_tables_off = 0;

    uint8_t hvl_own_task_class = 0;    ///< The manager's, if an HVL interface runs in it.
    uint8_t hvl_other_task_class = 0;  ///< The one faster class that HVL interfaces may use.
    uint32_t hvl_node_count = 0;
    uint32_t hvl_data_size = 0;

    [[nodiscard]] NcConfigHead& head() const { return *reinterpret_cast<NcConfigHead*>(configuration.data()); }
    [[nodiscard]] uint8_t task_class() const { return head().task_class != 0 ? head().task_class : 1; }
};

}  // namespace krx
