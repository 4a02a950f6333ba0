// Data blocks that the project holds for a drive, and that it gets at every start.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Sends every data-block list that names the drive's node. False, with `boot.error`, at the first failure.
[[nodiscard]] bool transfer_dbl_mod_dat(NcMod& drive);

}  // namespace krx
