// Brings one drive back into operation while the others run: after it was lost, after its start failed, or at the
// application's request. The NC application task decides; the idle task does all that talks to the drive.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// One step, for a drive that is not running. Cyclic code.
void TK_begin_net_init(NcMod& drive);

/// The idle task's answer to `IdleCode::ReadBootState`.
void read_boot_state_for_reinit(NcMod& drive);

}  // namespace krx
