// What the NC application task does for one drive channel in each cycle: it shows the drive's state in the application
// structures, runs the queued commands and queues those that the state calls for. Cyclic code.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Whether a frame has come from the drive since the last cycle.
enum class Frame : uint8_t { Missing, New };

void TK_begin_channel(NcMod& drive, uint8_t channel_number, Frame frame);

}  // namespace krx
