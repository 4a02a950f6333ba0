// The start-up's last step: finding out what hardware each drive consists of. The services define it.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

// A drive that cannot be surveyed gets the error into its objects, and is started all the same.

void KrxHwInfo_AllNcMod(nc_list& manager);
void KrxHwInfo_NcMod(NcMod& drive);

/// Takes the hardware information out of the drive's objects again.
void delete_krx_hw_inf_nc_mod(NcMod& drive);

}  // namespace krx
