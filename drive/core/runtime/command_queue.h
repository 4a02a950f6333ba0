// The commands of a channel's axis and virtual axis share one parameter channel, and so take turns.
// Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Runs at most two steps of commands and, unless one of them keeps the channel, two of high-priority commands.
void run_queued_commands(NcMod& drive, uint8_t channel_number);

/// Queues one of the manager's own commands. False when the object's slot is taken.
bool queue_command(NcObj& object, NcCmdCode code);
bool queue_command(NcObj& object, NcHprioCode code);

}  // namespace krx
