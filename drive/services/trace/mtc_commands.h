// Saves and loads a trace object's configuration through the data object that its structure names. For the idle task.
// The result shows in that data object, and a failure also in the work area's status.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

void rzt_cmd_mutrc_mtc_save(const nc_list& manager, NcTraceStruct& trace);

/// A failure leaves the configuration as it was.
void rzt_cmd_mutrc_mtc_load(const nc_list& manager, NcTraceStruct& trace);

}  // namespace krx
