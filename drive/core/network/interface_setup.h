// Finds the POWERLINK interfaces and their drives in the driver, and derives the drives' time-outs from the network's
// cycle. Idle task.
#pragma once

#include <cstddef>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Waits until the interface runs, which may take any time. After a failure `status` is meant for all its drives.
[[nodiscard]] bool nc_net_if_init(nc_list& manager, err_rec& status, size_t interface_index);

/// Asks for the ident of every real drive without an init error. A failure becomes the drive's init error.
void nc_net_GetPlActionIdentAllNcMod(nc_list& manager);

/// Sets the time-outs and the live-sign limit of a real drive. It may be called again.
[[nodiscard]] bool nc_net_properties_NcMod(NcMod& drive, err_rec& status);

}  // namespace krx
