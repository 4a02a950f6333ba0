// The start and the end of the diagnostics interface. Both run in the operating system's loader.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Also adds the built-in English texts and the second trace object. The task is created by the first request.
void VdgMotionInit(nc_list& manager);

/// Deletes the task, then tells the diagnostics manager. The FIFO stays.
void end_diagnostics(nc_list& manager);

}  // namespace krx
