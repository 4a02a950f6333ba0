// What the I/O-image task calls of the parallel cam transfer, which the runtime defines.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Has one pass made over the transfers to real drives, if there are any. Cyclic code, of one task at a time.
void transfer_cam_parallel_control(nc_list& manager);

}  // namespace krx
