// What the NC application task does for one drive in each cycle. Cyclic code.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Brings a stopped drive back, supervises a running one, and serves the channels of both.
void serve_drive(NcMod& drive);

/// While the network restarts, serves the channels of a drive that runs on through it: its frames are shown, and the
/// stops that its axes take reach it. Its re-initialisation is the restart's.
void serve_stops(NcMod& drive);

}  // namespace krx
