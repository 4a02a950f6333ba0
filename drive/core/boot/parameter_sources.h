// Where a channel's initial parameters come from: its table in the configuration, and then the XML modules that the
// deployment names for its objects.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Puts the channel's next request into its `par_init`. With an error in `status` there is none this time, and the next
/// call goes on behind what caused it. False when both sources are exhausted.
[[nodiscard]] bool KrxParInit_get_next_par(NcMod& drive, err_rec& status, uint8_t channel);

}  // namespace krx
