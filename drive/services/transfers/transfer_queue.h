// Carries out the transfers that the drive-module objects have queued. The idle task.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Runs all that are in the queue. A long job calls it between its requests, with the drive that it is about to talk
/// to: it then also waits until that drive's network is no longer busy with parallel cams. No lock may be held.
void rzt_hprio_command_execute(nc_list& manager, const NcMod* drive = nullptr);

}  // namespace krx
