// Cam downloads that bypass the idle task, so that all drives get their cams at the same time.
//
// The drive-module object's step starts and ends a transfer, and sends the segments of a virtual drive. Those of real
// drives are sent in passes over all drives, one per network cycle, by the task "Krx10CamTrfTsk" or, without it, by
// the NC application task. The descriptor's state tells whose turn it is.
#pragma once

#include "drive/core/model/nc_list.h"
#include "drive/core/network/cam_control.h"

namespace krx {

/// One cycle of the object's pending transfer. When it has finished, its outcome has been reported, and the caller
/// frees descriptor and slot. Cyclic code, under "Krx10GlVarCritS".
Progress transfer_cam_parallel(NcMod& drive, NcObj& module);

/// Init phase 1: installs the task where the configuration asks for parallel cams, or switches them off where the
/// system cannot have them. False, and logged, on a failure.
[[nodiscard]] bool choose_cam_transfer_mode(nc_list& manager);

}  // namespace krx
