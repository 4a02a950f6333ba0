// The cyclic side of a drive-module object. It takes requests, hands their work to the idle task, and reports to the
// application how the work ended. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Once per cycle, and from the action that has just queued a transfer.
void mod_command_execute(NcMod& drive, NcObj& module);

/// Fails the transfers and the set-up save that still wait for the object's high-priority slot.
void cancel_waiting_transfers(NcMod& drive, NcObj& module);

}  // namespace krx
