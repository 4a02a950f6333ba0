// Decides which task runs the parameter channel through the I/O image, and at what pace. Idle task.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Enables the channel for the real drives of an interface, if it is asked for and the cycles fit. Gives the failure
/// that stops the interface; cycles that do not fit are only a warning in the drives' objects.
[[nodiscard]] err_rec nc_net_if_init_nc_net_cyc(nc_list& manager, plk_if_state& state, const char* name);

/// `period` is the time between two frames to the drive. The drive's cyclic time-out is known by now.
void pace_io_image_channel(NcMod& drive, uint32_t period);

}  // namespace krx
