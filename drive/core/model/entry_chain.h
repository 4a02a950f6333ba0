// Finds this manager's entry record in the platform's anchor chain.
#pragma once

#include "drive/include/entry_record.h"

namespace krx {

struct ChainPosition {
    NcIfResult result = NcIfResult::Ok;  ///< Or `ChainBroken`.
    nc_list_ele* element = nullptr;      ///< Null when the chain has none of ours.
    nc_list_ele* predecessor = nullptr;  ///< Then this is the chain's last element, if any.
};

[[nodiscard]] ChainPosition get_p_nc_list_ele();

/// Sets `manager` once init phase 0 has published it.
[[nodiscard]] NcIfResult get_p_nc_list(nc_list*& manager);

/// Takes back what was published. The element stays in the chain.
void reset_nc_list_ele();

}  // namespace krx
