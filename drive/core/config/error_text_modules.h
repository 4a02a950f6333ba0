// Loads the project's error-text modules. Init phase 0 only.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Adds an element to the manager's list for each module. That of a faulty module is marked, and tells whoever asks
/// for one of its texts what is wrong. False, with the manager's init error set, when memory runs out.
[[nodiscard]] bool read_nc_etx(nc_list& manager);

}  // namespace krx
