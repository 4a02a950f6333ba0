// What the NC application task does for one drive in each cycle. Cyclic code.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Brings a stopped drive back, supervises a running one, and serves the channels of both.
void serve_drive(NcMod& drive);

}  // namespace krx
