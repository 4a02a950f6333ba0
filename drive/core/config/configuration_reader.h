// Reads the configuration module "krx10cfg" and, behind it, the deployment. Init phase 0.
#pragma once

#include <cstdint>

#include "drive/core/config/startup_summary.h"
#include "drive/include/error_numbers.h"

namespace krx {

enum class [[nodiscard]] ConfigResult : uint8_t{Ok = 0, Error = 1, NoAxis = 2};

/// Fills the summary. A failure is either left in `status` for the caller to log, or has been logged as a text.
ConfigResult read_nc_cfg(StartupSummary& summary, err_rec& status);

}  // namespace krx
