// Saves and clears the network trace. Both leave it switched as the manager object's structure wants it.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Sets the request's ident and done flag on success, and `status` otherwise. The idle task or the diagnostics task.
[[nodiscard]] bool rzt_cmd_save_network_trace(nc_list& manager, err_rec& status, NcDataObject& request);

/// The idle task.
void rzt_cmd_reset_network_trace(nc_list& manager);

}  // namespace krx
