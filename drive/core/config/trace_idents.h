// The idents that mark network-trace records, and the entries that explain them to whoever reads a saved trace.
#pragma once

#include <cstddef>

#include "drive/core/model/nc_list.h"

namespace krx {

/// One for the manager, two for each interface and twelve for each drive.
[[nodiscard]] constexpr size_t net_trace_entry_count(size_t interfaces, size_t drives) {
    return 1 + 2 * interfaces + 12 * drives;
}

/// Gives every drive record its idents and fills the entries of the trace's description head.
void assign_trace_idents(nc_list& manager);

}  // namespace krx
