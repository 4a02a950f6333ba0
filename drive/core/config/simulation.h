// Decides which drives are simulated, and in which mode. Init phase 0.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Notes the simulation setting of one object's deployment record in its channel and its drive.
void Init_SIM_NcObjDepl(NcMod& drive, const NcObj& object, const NcObjDepl& record);

/// Settles the mode of every channel, and hands the simulated drives to the simulation library. A conflict of modes
/// becomes the drive's init error. False, and logged, when there is no memory.
[[nodiscard]] bool Init_SIM_NcCfg(nc_list& manager);

}  // namespace krx
