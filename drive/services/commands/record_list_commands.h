// The commands that write and read an application's parameter list. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

Progress cmd_par_list_init(NcMod& drive, NcObj& object);
Progress cmd_par_list_read(NcMod& drive, NcObj& object);

}  // namespace krx
