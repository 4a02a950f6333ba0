// Where a drive's safety data lie in its frames. The manager only ever reads them, in both directions.
#pragma once

#include "drive/core/model/nc_list.h"
#include "drive/core/network/powerlink_driver.h"

namespace krx {

/// Init phase 1. Nothing here stops the drive: a channel's safety record says why it has no data.
void map_safety_data(NcMod& drive, const DriverName& station);

}  // namespace krx
