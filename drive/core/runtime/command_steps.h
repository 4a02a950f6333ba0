// The steps of the queued commands. The services define them; the NC application task calls them.
// Cyclic code, under "Krx10GlVarCritS". The caller releases the slot of a command that has finished.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

Progress command_execute(NcMod& drive, NcObj& object);
Progress hprio_command_execute(NcMod& drive, NcObj& object);

/// A cycle of the trace objects. It takes the lock, and releases their slots, itself.
void mutrc_command_execute(nc_list& manager);

}  // namespace krx
