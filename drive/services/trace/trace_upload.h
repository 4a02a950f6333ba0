// Fetches the recordings of a multi-axis trace into one data object. For the idle task.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// From the channels that the work area lists, into the data object that the structure names. The result shows in that
/// data object, and a failure also in the work area's status.
void rzt_cmd_mutrc_upload(const nc_list& manager, NcTraceStruct& trace);

}  // namespace krx
