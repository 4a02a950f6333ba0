// Reads the deployment modules, which say what NC objects there are and what they are called. Init phase 0.
// Every refusal is explained in the error log.
#pragma once

#include <cstddef>
#include <optional>

#include "drive/core/config/startup_summary.h"

namespace krx {

/// The number of "NcObject" elements in all deployment modules.
[[nodiscard]] std::optional<size_t> count_nc_obj_depl(const StartupSummary& summary);

/// Fills `summary.deployment`, which has a record for each element counted, and shortens it to the objects kept.
/// The nodes of axes are added to the lists of their interfaces, behind the `node_count` that the configuration lists.
[[nodiscard]] bool read_nc_depl(StartupSummary& summary);

}  // namespace krx
