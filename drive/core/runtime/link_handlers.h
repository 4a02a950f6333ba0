// The NC link's work, which the services define because it executes NC actions. Init phase 1, the NC link task and
// the idle task call it.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Lays out the link table and publishes it in the link header, once. Init phase 1 or the idle task.
void nclink_init(nc_list& manager);

/// The NC link task, every cycle once the table exists: finds the next request of the tool and hands it to the idle
/// task, or, while the drives are being started, carries out an axis's exclusive-mode step itself. Cyclic.
void nclink_cmd_tst(nc_list& manager);

/// The idle task: carries out the request that `nclink_cmd_tst` handed over.
void nclink_cmd_exe(nc_list& manager);

}  // namespace krx
