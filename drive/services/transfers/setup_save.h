// Saves the results of an axis's set-up, in the data module that its set-up structure names. The idle task.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// For the axis that has asked the drive-module object; a failure is left in that object's transfer status.
void rzt_save_setup_parameters(const NcObj& module);

}  // namespace krx
