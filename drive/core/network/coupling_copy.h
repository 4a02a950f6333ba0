// Fills the broadcast areas with coupled values. Cyclic code, in the task class that it is called for.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Works out the time stamps of the class's slots that have their own. It comes first in a cycle.
void nw_coupling_timestamp_function(nc_list& manager, uint8_t task_class, uint32_t time);

/// Runs the class's copy records in the areas of the selected transports. Takes no lock: records are only ever added,
/// under "Krx10NwcCritS", and published last.
void nw_coupling_copy_function(nc_list& manager, uint8_t task_class, uint8_t selection);

}  // namespace krx
