// Makes an NC data module of a requester's data. For the idle task and the diagnostics task.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Sets the request's ident and done flag on success, and `status` otherwise.
[[nodiscard]] bool rzt_cmd_create_datmo(const nc_list& manager, err_rec& status, NcDataModuleRequest* request);

}  // namespace krx
