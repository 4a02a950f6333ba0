// Where the blocks of a drive's channels lie in its frames: in the basic layout, or wherever the project maps them.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

[[nodiscard]] PdoMapping basic_mapping(uint8_t channel);

/// Init phase 1. Disables the channels that a project's mapping leaves out, and tells their objects.
[[nodiscard]] bool nc_net_Init_PDO_Mapping(NcMod& drive, err_rec& status);

}  // namespace krx
