// Starts the libraries that compute virtual drives. Part of the first start-up, in the idle task.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// A library that is missing or does not start becomes the init error of its drives.
void start_virtual_libraries(nc_list& manager);

}  // namespace krx
