// What the first start-up notes about the controller, so that a saved network trace can be understood by itself.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

void trace_controller(nc_list& manager);

/// Finds out whether the outputs of task class 1 leave within the last system tick of its cycle.
void nwc_init_tc1_output_synchron(nc_list& manager);

}  // namespace krx
