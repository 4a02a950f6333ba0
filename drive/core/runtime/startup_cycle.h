// The NC application task's side of the start-up of all drives: it hands the work to the idle task, publishes the
// outcome and prepares restarts. Cyclic code.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// While the start-up runs, the drives are the idle task's alone.
enum class [[nodiscard]] DriveWork : uint8_t{None, Due};

DriveWork advance_startup(nc_list& manager);

}  // namespace krx
