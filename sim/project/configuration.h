// Builds the configuration module "krx10cfg". docs/formats.md describes the fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/services/module_builder.h"

namespace sim {

/// The version that a project's modules and its drive manager have unless they say otherwise.
inline constexpr uint16_t kManagerVersion = 0x1000;

/// The nodes of deployed axes need not be listed; the first channel of a listed node cannot be deployed.
struct InterfaceDesign {
    std::string name;
    std::vector<uint16_t> nodes;
    uint8_t time_stamps = 0;

    // POWERLINK only.
    uint16_t mode = 0;
    uint8_t plcopen_task_class = 0;
    uint8_t cycle_time_mode = 0;

    // HVL only.
    uint16_t data_size = 0;
    uint8_t task_class = 0;
};

struct TableParameter {
    uint16_t id = 0;
    Blob data;
    uint16_t min_version = 0;  ///< Of the drive's operating system.
};

/// The initial parameters of one drive channel.
struct ParameterTableDesign {
    uint8_t interface_index = 0;
    uint8_t node = 1;
    uint8_t channel = 0;  ///< From 0.
    std::vector<TableParameter> parameters;
};

struct ConfigurationDesign {
    uint16_t version = kManagerVersion;
    uint16_t trace_records_per_drive = 1000;
    uint16_t shared_buffer_size = 252;
    uint8_t task_class = 1;
    uint8_t structures_in_variables = 0;
    uint8_t broadcast_download = 0;
    uint8_t reset_after_download = 1;
    uint8_t safety_logger = 0;
    uint8_t live_sign_control = 1;
    uint8_t start_mode = 1;
    uint8_t automatic_start = 1;
    uint8_t wait_for_drives = 0;
    uint8_t report_boot_delays = 0;
    uint8_t plcopen_state_mode = 0;
    uint8_t trace_actions = 0;
    uint8_t trace_mc_actions = 0;
    uint8_t large_trace = 0;
    uint8_t parallel_cam_transfer = 0;
    uint8_t cam_task_class = 0;
    uint8_t pdo_mapping_off = 0;
    uint8_t verbose_pdo_mapping = 0;
    uint16_t flags = 0;

    std::vector<InterfaceDesign> can;
    std::vector<InterfaceDesign> powerlink;
    std::vector<InterfaceDesign> hvl;
    std::vector<ParameterTableDesign> parameter_tables;
};

/// For `build_nc_module`; a test may damage the sections first.
NcModuleDesign configuration_module(const ConfigurationDesign& design);

}  // namespace sim
