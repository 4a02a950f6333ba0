// Builds an error-text module. The result is for `build_nc_module`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/project/configuration.h"

namespace sim {

struct TextEntry {
    uint16_t number = 0;
    std::string text;
    std::string label;  ///< Errors only: what their information is shown with.
};

/// The manager takes the module only when both lists have exactly the numbers of its own tables, 65535 included.
struct ErrorTextDesign {
    std::string name;
    std::vector<TextEntry> errors;
    std::vector<TextEntry> parameters;
    uint16_t version = kManagerVersion;
};

NcModuleDesign error_text_module(const ErrorTextDesign& design);

}  // namespace sim
