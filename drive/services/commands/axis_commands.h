// The commands that write or read single parameters of an axis. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// One of the single writes. Another command may run it as a part of itself, starting from step 0.
Progress cmd_write(NcMod& drive, NcObj& object, NcCmdCode code);

/// Fetches an error that the drive announces.
Progress cmd_read(NcMod& drive, NcObj& object);

Progress cmd_read_homing_status(NcMod& drive, NcObj& object);
Progress cmd_par_sequ_init(NcMod& drive, NcObj& object);

/// Enters the error whose number is the command's parameter.
Progress cmd_action_error(NcMod& drive, NcObj& object);

Progress hprio_cmd_set_t_nw_ctrl(NcMod& drive, NcObj& object);

}  // namespace krx
