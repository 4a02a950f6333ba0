// Builds the modules that carry a project's parameters. Each function's result is for `build_nc_module`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/include/nc_types.h"
#include "sim/project/configuration.h"

namespace sim {

/// Bytes for one place of an application structure.
struct InitRecord {
    uint16_t offset = 0;
    Blob data;
};

struct InitParameterDesign {
    std::string name;
    std::vector<InitRecord> records;
    krx::NcObjType type = krx::NcObjType::Axis;
    uint16_t version = kManagerVersion;

    // With a node, the module finds its object by itself; without, the deployment must name it.
    uint8_t node = 0;
    uint8_t channel = 0;  ///< From 0.
    uint8_t interface_index = 0;
    krx::NcDriveKind kind = krx::NcDriveKind::Powerlink;
};

NcModuleDesign init_parameter_module(const InitParameterDesign& design);

struct XmlParameter {
    uint16_t id = 0;
    std::string value;
    uint16_t version_from = 0;
};

std::string parameter_xml(const std::vector<XmlParameter>& parameters);
NcModuleDesign parameter_xml_module(const std::string& name, const std::string& xml);

/// A data block that the start-up sends to parameter `par_id` of the drives with this node number.
NcModuleDesign data_block_list_module(const std::string& name, uint8_t node, uint16_t par_id, const Blob& block);

}  // namespace sim
