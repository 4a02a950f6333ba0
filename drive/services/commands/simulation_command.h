// The parameters of the model with which a drive simulates its load. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Reads or writes them, as the action in the command's parameter says.
Progress cmd_simulation_init(NcMod& drive, NcObj& object);

}  // namespace krx
