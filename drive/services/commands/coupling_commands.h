// Commands that pass values from drive to drive, or from the application to all drives of a network.
// Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Has the object's channel send a parameter in every cycle, or receive what another channel sends.
Progress cmd_krx_par_nw_coupl(NcMod& drive, NcObj& object);

/// Gives the application a place in the broadcast area of the drive's network.
Progress cmd_krx_par_brc_dp(NcMod& drive, NcObj& object);

}  // namespace krx
