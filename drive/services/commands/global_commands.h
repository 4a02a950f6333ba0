// The commands that concern all parameter groups of an axis. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Has the init-parameter module loaded, sends the groups, or does both.
Progress cmd_global_init(NcMod& drive, NcObj& object);

/// Has the init-parameter module written.
Progress cmd_global_save(NcMod& drive, NcObj& object);

}  // namespace krx
