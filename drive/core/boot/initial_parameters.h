// Sends a drive the project's initial parameters, over the cyclic channels of all its channels at once.
// A parameter that fails is reported to the object that it belongs to, and the others follow. Only a channel that does
// not answer is given up. None of this keeps the drive from starting.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

void KrxParInit_transfer_par_AllNcMod(nc_list& manager);
void KrxParInit_transfer_par_NcMod(NcMod& drive);

/// Takes an answer, if there is one, and sends the next request.
Progress KrxParInit_transfer_par_channel(NcMod& drive, uint8_t channel);

}  // namespace krx
